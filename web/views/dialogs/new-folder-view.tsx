import { useCallback, useRef, useState } from "react";
import { useLibrary } from "../bindings/use-library";
import { DialogFrame } from "./dialog-frame";
import { closeWindow, publishLibraryChangeAndClose } from "./library-change";
import { useEscapeKey } from "./use-escape-key";
import { useStoreStart } from "./use-store-start";

/** The "new-folder" window. */
export function NewFolderView() {
  const { library } = useLibrary();
  useStoreStart(library);
  const [name, setName] = useState("");
  const creating = useRef(false);
  const cancel = useCallback(() => void closeWindow(), []);

  useEscapeKey(cancel);

  const create = async () => {
    const folderName = name.trim();
    if (folderName === "" || creating.current) return;
    creating.current = true;
    await library.init().catch(() => {}); // a failed load was reported as the view started
    library.addFolder(folderName);
    await publishLibraryChangeAndClose(library);
  };

  return (
    <DialogFrame title="New Folder">
      <input
        className="sb-sheet-input"
        placeholder="Folder name"
        autoFocus
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Enter") return;
          event.preventDefault();
          void create();
        }}
      />
      <div className="child-actions">
        <button type="button" className="child-btn" onClick={cancel}>
          Cancel
        </button>
        <button type="button" className="child-btn primary" disabled={name.trim() === ""} onClick={() => void create()}>
          Create
        </button>
      </div>
    </DialogFrame>
  );
}
