// How the main window answers the user's request to quit (the menu, Ctrl+Q, its close button):
// when a program runs, a prompt waits in a queue or a draft is unsent in either terminal
// window, it asks once, naming each, with Cancel the default; otherwise the app quits at once.
import { focusWindow, holdQuit, onQuitRequested, quitApp } from "../../platform/windows";
import { quitQuestion } from "../../state/tabs/ending-work";
import type { TabManager } from "../../state/tabs/tab-manager";
import { linesOfOverflowWindow, linesOfWindow } from "./would-end-exchange";

type QuitSource = Pick<TabManager, "sessions" | "questions" | "scheduler" | "windowId">;

export async function decideQuit(manager: QuitSource): Promise<void> {
  // A question already open stands (a second Ctrl+Q, or a tab's close): it is answered first.
  if (manager.questions.current !== null) {
    await holdQuit();
    return;
  }
  const [own, other] = await Promise.all([linesOfWindow(manager).catch(() => []), linesOfOverflowWindow(manager.scheduler)]);
  const lines = [...own, ...other];
  if (lines.length === 0) {
    await quitApp();
    return;
  }
  await holdQuit();
  // Ctrl+Q may come from the overflow window, in front of this one.
  focusWindow(manager.windowId).catch(() => {});
  if (await manager.questions.ask(quitQuestion(lines))) await quitApp();
}

/** Answers the quit requests the native side sends this window; returns the unsubscribe function. */
export function answerQuitRequests(manager: QuitSource): () => void {
  return onQuitRequested(() => {
    decideQuit(manager).catch((error: unknown) => {
      // Without an answer the native side quits after its bounded wait.
      console.warn("Deciding whether to quit failed", error);
    });
  });
}
