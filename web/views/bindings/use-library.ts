import { useCallback, useSyncExternalStore } from "react";
import type { CommandFolder, CommandLibrary, SavedCommand } from "../../state/library/command-library";
import { useStores } from "./stores-context";

export interface LibraryView {
  library: CommandLibrary;
  /** Replaced by the library on every change, so it doubles as the redraw signal. */
  commands: readonly SavedCommand[];
  folders: readonly CommandFolder[];
}

export function useLibrary(): LibraryView {
  const library = useStores().commandLibrary;
  const subscribe = useCallback((listener: () => void) => library.subscribe(listener), [library]);
  const commands = useSyncExternalStore(subscribe, () => library.commands);
  const folders = useSyncExternalStore(subscribe, () => library.folders);
  return { library, commands, folders };
}
