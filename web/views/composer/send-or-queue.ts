import type { TabManager } from "../../state/tab-manager";
import { isBusy, type Tab } from "../../state/tab-records";

/**
 * Sends a prompt to the tab's shell, or queues it while the tab's agent is busy, unless the
 * program in front is waiting for input (reading the terminal, or quiet for a while).
 */
export function sendOrQueue(manager: TabManager, tab: Tab, text: string): void {
  if (isBusy(tab.state) && !manager.takesInputNow(tab.id)) {
    manager.enqueuePrompt(tab.id, text);
    return;
  }
  manager.sendCommand(tab.id, text).catch((error: unknown) => console.warn("Failed to send command:", error));
}

/** The terminal's interrupt character, as Control+C would type it. */
export const INTERRUPT = "\u0003";

export function interruptTab(manager: TabManager, tabId: string): void {
  manager.writeToTab(tabId, INTERRUPT).catch((error: unknown) => console.warn("Failed to interrupt:", error));
}
