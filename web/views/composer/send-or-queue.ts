import type { TabManager } from "../../state/tabs/tab-manager";
import { isBusy, type Tab } from "../../state/tabs/tab-records";

/**
 * Sends a prompt to the tab's shell, or queues it while the tab is busy, unless whoever is in
 * front is blocked reading the terminal: a `read`, a password prompt, a REPL, an agent's input.
 * A busy tab's terminal is asked once more first, so an answer typed the moment its question
 * showed goes to it. Answers whether the text was taken (sent or queued); a refused one is the
 * caller's to keep.
 */
export async function sendOrQueue(manager: TabManager, tab: Tab, text: string): Promise<boolean> {
  if (isBusy(tab.state) && !manager.takesInputNow(tab.id)) await manager.checkTerminalInput(tab.id);
  if (isBusy(tab.state) && !manager.takesInputNow(tab.id)) {
    manager.enqueuePrompt(tab.id, text);
    return true;
  }
  try {
    return await manager.sendCommand(tab.id, text);
  } catch (error) {
    console.warn("Failed to send command:", error);
    return false;
  }
}

/** The terminal's interrupt character, as Control+C would type it. */
export const INTERRUPT = "\u0003";

export function interruptTab(manager: TabManager, tabId: string): void {
  manager.writeToTab(tabId, INTERRUPT).catch((error: unknown) => console.warn("Failed to interrupt:", error));
}
