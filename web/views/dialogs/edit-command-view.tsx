import { useCallback, useRef } from "react";
import { useLibrary } from "../bindings/use-library";
import { CommandEditor, type CommandEditorValues } from "./command-editor";
import { DialogFrame } from "./dialog-frame";
import { closeWindow, publishLibraryChangeAndClose } from "./library-change";
import { pageParam } from "./page-param";
import { useStoreStart } from "./use-store-start";

/** The "edit-command" window for the saved command `id` (the page's `id` parameter). */
export function EditCommandView({ id = pageParam("id") }: { id?: string } = {}) {
  const { library, commands } = useLibrary();
  const loaded = useStoreStart(library);
  const saving = useRef(false);
  const cancel = useCallback(() => void closeWindow(), []);

  if (!loaded) return null;
  const command = commands.find((each) => each.id === id);
  if (!command) {
    return (
      <DialogFrame title="Edit Command">
        <p className="child-message">Command not found</p>
      </DialogFrame>
    );
  }

  const save = async (values: CommandEditorValues) => {
    if (saving.current) return;
    saving.current = true;
    // The record as it stands now, so fields the editor does not show (id, order) carry over.
    const current = library.commands.find((each) => each.id === id) ?? command;
    library.updateCommand({ ...current, ...values });
    await publishLibraryChangeAndClose(library);
  };

  return <CommandEditor title="Edit Command" command={command} saveLabel="Save" onSave={(values) => void save(values)} onCancel={cancel} />;
}
