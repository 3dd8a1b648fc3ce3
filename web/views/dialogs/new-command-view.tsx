import { useCallback, useRef } from "react";
import { useLibrary } from "../bindings/use-library";
import { CommandEditor, type CommandEditorValues } from "./command-editor";
import { closeWindow, publishLibraryChangeAndClose } from "./library-change";
import { pageParam } from "./page-param";
import { useStoreStart } from "./use-store-start";

/** The "new-command" window; `cmd` is the command text it starts with (the page's `cmd` parameter). */
export function NewCommandView({ cmd = pageParam("cmd") }: { cmd?: string } = {}) {
  const { library } = useLibrary();
  useStoreStart(library);
  const saving = useRef(false);

  const create = async (values: CommandEditorValues) => {
    if (saving.current) return;
    saving.current = true;
    // A command added before the first load would be dropped when the stored list arrives.
    await library.init().catch(() => {}); // a failed load was reported as the view started
    library.addCommand(values);
    await publishLibraryChangeAndClose(library);
  };
  const cancel = useCallback(() => void closeWindow(), []);

  return <CommandEditor title="New Command" initialCommandText={cmd} saveLabel="Create" onSave={(values) => void create(values)} onCancel={cancel} />;
}
