// What a tab does when its terminal turns out to be gone: the native side forgets a terminal
// as soon as its shell exits, so a write that races the exit event, or one made after an
// exit the page never heard (a reloaded page), fails with "Terminal not found".
import { BridgeError } from "../../platform/bridge";

export const TERMINAL_NOT_FOUND = "Terminal not found";
export const TERMINAL_EXITED_NOTE = "Terminal has exited";
export const SHELL_RESTARTED_NOTE = "Shell restarted in ";

export function isTerminalNotFound(error: unknown): boolean {
  return error instanceof BridgeError && error.message === TERMINAL_NOT_FOUND;
}

/** The part of a tab that a failed send touches. */
export interface SendTarget<State extends string> {
  state: State;
  terminalExited: boolean;
}

/**
 * Takes back what a send did to a tab whose write failed: nothing reached the shell, so the
 * state it had before stands (unless something else, such as the exit event, changed it since).
 * A vanished terminal is marked, so the composer can offer a new shell, and noted in the
 * transcript, so the user sees why the command went nowhere.
 * Answers whether the failure was the terminal being gone.
 */
export function undoFailedSend<State extends string>(
  tab: SendTarget<State>,
  stateBefore: State,
  error: unknown,
  addNote: (text: string) => void,
): boolean {
  if (tab.state === "working") tab.state = stateBefore;
  if (!isTerminalNotFound(error)) return false;
  tab.terminalExited = true;
  addNote(TERMINAL_EXITED_NOTE);
  return true;
}
