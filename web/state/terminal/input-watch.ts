// Follows how a busy tab's terminal reads its input, so that the composer knows where a send
// goes: to the program (a `read`, a password prompt, a REPL, the shell's continuation prompt)
// when it is blocked reading the terminal, to the queue while it is busy elsewhere.
import { getForegroundProcess, getTerminalInput, type TerminalInput } from "../../platform/commands";
import { noteProgram, type AgentStateHost } from "../agent/agent-state-engine";
import { isBusy, type Tab } from "../tabs/tab-records";
import { forgetInput, hasMarks, type TabTerminal } from "./tab-terminal";

/** How often a busy tab's terminal is asked how it reads. */
export const INPUT_POLL_MS = 500;
/**
 * After output, the terminal is asked again once it has been quiet this long: a program that
 * printed its question blocks in its read right after, and the user may answer at once.
 */
export const INPUT_SETTLE_MS = 60;

export interface InputWatchHost extends AgentStateHost {
  readonly terminals: Map<string, TabTerminal>;
}

/**
 * Watched while a command runs, and while a command line sent to the shell waits to start: a
 * shell that did not start it (an unclosed quote) is reading the rest at its continuation prompt.
 */
function watched(tab: Tab, terminal: TabTerminal): boolean {
  if (!hasMarks(terminal) || tab.terminalExited) return false;
  return terminal.phase === "running" || (terminal.commandSent && isBusy(tab.state));
}

/** Starts watching the tab's terminal, unless a watch already runs for it. */
export function watchInput(host: InputWatchHost, tabId: string, terminal: TabTerminal): void {
  if (terminal.inputWatch.running) return;
  terminal.inputWatch.running = true;
  const poll = async () => {
    const tab = host.getTab(tabId);
    if (!tab || host.terminals.get(tabId) !== terminal || !watched(tab, terminal)) {
      terminal.inputWatch.running = false;
      forgetInput(terminal);
      return;
    }
    await checkInput(host, tabId, terminal);
    host.scheduler.setTimeout(() => void poll(), INPUT_POLL_MS);
  };
  // Not at once: a line just written may not have reached the program yet.
  host.scheduler.setTimeout(() => void poll(), INPUT_SETTLE_MS);
}

/** Output came: once it settles, the terminal is asked again (its program may now wait for an answer). */
export function noteOutputForInput(host: InputWatchHost, tabId: string, terminal: TabTerminal): void {
  const tab = host.getTab(tabId);
  if (!tab || !watched(tab, terminal) || terminal.inputWatch.settling) return;
  terminal.inputWatch.settling = true;
  let chunks = terminal.outputChunks;
  const settle = () => {
    if (terminal.outputChunks !== chunks) {
      chunks = terminal.outputChunks;
      host.scheduler.setTimeout(settle, INPUT_SETTLE_MS);
      return;
    }
    terminal.inputWatch.settling = false;
    void checkInput(host, tabId, terminal);
  };
  host.scheduler.setTimeout(settle, INPUT_SETTLE_MS);
}

/**
 * Asks the terminal now how it reads and who is in front, and records the answer. An answer
 * that arrives after newer output, or after the command it was asked for, is dropped.
 */
export async function checkInput(host: InputWatchHost, tabId: string, terminal: TabTerminal): Promise<void> {
  const tab = host.getTab(tabId);
  if (!tab || !watched(tab, terminal)) return;
  const chunks = terminal.outputChunks;
  const startedAt = terminal.commandStartedAt;
  const running = terminal.phase === "running";
  let input: TerminalInput | null;
  let front: Awaited<ReturnType<typeof getForegroundProcess>> = null;
  try {
    [input, front] = await Promise.all([
      getTerminalInput(tab.ptyId),
      running ? getForegroundProcess(tab.ptyId) : Promise.resolve(null),
    ]);
  } catch {
    // Without an answer the tab keeps to what it knew, and to the queue.
    return;
  }
  const current = host.getTab(tabId);
  if (!current || host.terminals.get(tabId) !== terminal || !watched(current, terminal)) return;
  if (terminal.phase === "running") {
    if (!running || terminal.commandStartedAt !== startedAt) return;
    if (front) noteProgram(host, tabId, terminal, front.name, front.command_line);
    const program = front?.name ?? null;
    if (program !== (current.program ?? null)) {
      current.program = program;
      if (terminal.fullScreenProgram === null && current.fullScreen && program) terminal.fullScreenProgram = program;
      host.notifyMeta(tabId);
    }
  } else if (running) {
    return;
  }
  if (terminal.outputChunks !== chunks) return;
  recordInput(host, tabId, terminal, input);
}

function recordInput(host: InputWatchHost, tabId: string, terminal: TabTerminal, input: TerminalInput | null): void {
  const reading = input?.reading ?? false;
  // A line read with the echo off is a secret; a program in raw mode echoes for itself.
  const secret = reading && input !== null && !input.echo && input.canonical;
  if (terminal.phase === "running" && input !== null && (reading || !input.canonical)) {
    terminal.inputWatch.interactive = true;
  }
  if (reading === terminal.readingTerminal && secret === terminal.secretInput) return;
  terminal.readingTerminal = reading;
  terminal.secretInput = secret;
  host.notifyMeta(tabId);
}

/** Where the composer's text goes now: the shell's prompt, the queue, or the program reading. */
export type InputTarget =
  | { kind: "prompt" }
  | { kind: "queue" }
  | { kind: "program"; name: string; secret: boolean };
