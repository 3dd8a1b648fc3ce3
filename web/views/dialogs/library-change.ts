// How an editor window hands a library change to the other windows: the change goes to disk,
// then everyone hears "library-changed", then this window closes.
import { emitToAllWindows } from "../../platform/events";
import { closeCurrentWindow } from "../../platform/windows";
import type { CommandLibrary } from "../../state/library/command-library";

export async function publishLibraryChangeAndClose(library: CommandLibrary): Promise<void> {
  try {
    // On disk before anyone hears of it, so the main window reloads the new library.
    await library.saveNow();
    await emitToAllWindows("library-changed", null);
  } catch (error) {
    console.warn("Command persist failed", error);
  }
  await closeWindow();
}

export async function closeWindow(): Promise<void> {
  try {
    await closeCurrentWindow();
  } catch (error) {
    console.warn("Window close failed", error);
  }
}
