// How a terminal window answers the user's request to close it (its title bar, or Quit,
// which asks every window). The close is never refused and never waits for the native
// side's bounded timeout: the window's tabs and the stores are saved, then it goes.
import { closeCurrentWindow, onCloseRequested } from "../../platform/windows";
import { saveAllStores } from "../../state/stores";
import type { TabManager } from "../../state/tab-manager";

export async function saveAndClose(tabManager: Pick<TabManager, "prepareToClose">): Promise<void> {
  try {
    await tabManager.prepareToClose();
    await saveAllStores();
  } catch (error) {
    console.warn("Saving before close failed", error);
  }
  await closeCurrentWindow();
}

/** Answers this window's close requests; returns the unsubscribe function. */
export function closeOnRequest(tabManager: Pick<TabManager, "prepareToClose">): () => void {
  return onCloseRequested(() => void saveAndClose(tabManager));
}
