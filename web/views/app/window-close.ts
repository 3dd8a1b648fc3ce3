// How a terminal window answers a request to close it. A close the user already agreed to (a
// quit they confirmed, or one with nothing to ask about) saves the window's tabs and the stores,
// then goes, never waiting for the native side's bounded timeout. The window's own close button
// first asks when a program, a queued prompt or a draft of its tabs would be lost.
import { getForegroundProcess } from "../../platform/commands";
import { closeCurrentWindow, holdClose, onCloseRequested } from "../../platform/windows";
import { closeWindowQuestion, workThatWouldEnd } from "../../state/tabs/ending-work";
import { saveAllStores } from "../../state/stores/stores";
import type { TabManager } from "../../state/tabs/tab-manager";

type ClosingWindow = Pick<TabManager, "prepareToClose" | "sessions" | "questions">;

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
export function closeOnRequest(tabManager: ClosingWindow): () => void {
  let closing = false;
  const close = () => {
    if (closing) return;
    closing = true;
    void saveAndClose(tabManager);
  };
  return onCloseRequested(({ confirmed }) => {
    if (confirmed) {
      // A question of this window's own is moot now.
      tabManager.questions.answer(false);
      close();
      return;
    }
    askThenClose(tabManager, close).catch((error: unknown) => console.warn("Asking before close failed", error));
  });
}

async function askThenClose(tabManager: ClosingWindow, close: () => void): Promise<void> {
  const work = await workThatWouldEnd(tabManager, getForegroundProcess).catch(() => []);
  if (work.length === 0) {
    close();
    return;
  }
  await holdClose();
  if (await tabManager.questions.ask(closeWindowQuestion(work))) close();
}
