import { enqueuePrompt } from "../../state/tabs/prompt-queue";
import { isBusy } from "../../state/tabs/tab-records";
import type { TabSession } from "../../state/tabs/tab-session";
import { checkInput, takesInputNow } from "../../state/terminal/input-watch";
import { sendCommand, writeToTab } from "../../state/transcript/output-pipeline";

/**
 * Sends a prompt to the tab's shell, or queues it while the tab is busy, unless whoever is in
 * front is blocked reading the terminal: a `read`, a password prompt, a REPL, an agent's input.
 * A busy tab's terminal is asked once more first, so an answer typed the moment its question
 * showed goes to it. Answers whether the text was taken (sent or queued); a refused one is the
 * caller's to keep.
 */
export async function sendOrQueue(session: TabSession, text: string): Promise<boolean> {
  const tab = session.tab;
  if (isBusy(tab.state) && !takesInputNow(session)) await checkInput(session, session.terminal);
  if (isBusy(tab.state) && !takesInputNow(session)) {
    enqueuePrompt(session, text);
    return true;
  }
  try {
    return await sendCommand(session, text);
  } catch (error) {
    console.warn("Failed to send command:", error);
    return false;
  }
}

/** The terminal's interrupt character, as Control+C would type it. */
export const INTERRUPT = "\u0003";

export function interruptTab(session: TabSession): void {
  writeToTab(session, INTERRUPT).catch((error: unknown) => console.warn("Failed to interrupt:", error));
}
