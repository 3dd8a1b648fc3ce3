// Follows how a busy tab's terminal reads its input, so that the composer knows where a send
// goes: to the program (a `read`, a password prompt, a REPL, the shell's continuation prompt)
// when it is blocked reading the terminal, to the queue while it is busy elsewhere.
import { getForegroundProcess, getTerminalInput, type TerminalInput } from "../../platform/commands";
import { noteProgram } from "../agent/agent-state-engine";
import { isBusy, type Tab } from "../tabs/tab-records";
import type { TabSession } from "../tabs/tab-session";
import { forgetInput, hasMarks, type TabTerminal } from "./tab-terminal";

/** How often a busy tab's terminal is asked how it reads. */
export const INPUT_POLL_MS = 500;
/**
 * After output, the terminal is asked again once it has been quiet this long: a program that
 * printed its question blocks in its read right after, and the user may answer at once.
 */
export const INPUT_SETTLE_MS = 60;

/**
 * Watched while a command runs, and while a command line sent to the shell waits to start: a
 * shell that did not start it (an unclosed quote) is reading the rest at its continuation prompt.
 */
function watched(tab: Tab, terminal: TabTerminal): boolean {
  if (!hasMarks(terminal) || tab.terminalExited) return false;
  return terminal.phase === "running" || (terminal.commandSent && isBusy(tab.state));
}

/** Starts watching the tab's terminal, unless a watch already runs for it. */
export function watchInput(session: TabSession, terminal: TabTerminal): void {
  if (terminal.inputWatch.running) return;
  terminal.inputWatch.running = true;
  const poll = async () => {
    if (!session.holds(terminal) || !watched(session.tab, terminal)) {
      terminal.inputWatch.running = false;
      forgetInput(terminal);
      return;
    }
    await checkInput(session, terminal);
    session.scheduler.setTimeout(() => void poll(), INPUT_POLL_MS);
  };
  // Not at once: a line just written may not have reached the program yet.
  session.scheduler.setTimeout(() => void poll(), INPUT_SETTLE_MS);
}

/** Output came: once it settles, the terminal is asked again (its program may now wait for an answer). */
export function noteOutputForInput(session: TabSession, terminal: TabTerminal): void {
  if (session.closed || !watched(session.tab, terminal) || terminal.inputWatch.settling) return;
  terminal.inputWatch.settling = true;
  let chunks = terminal.outputChunks;
  const settle = () => {
    if (terminal.outputChunks !== chunks) {
      chunks = terminal.outputChunks;
      session.scheduler.setTimeout(settle, INPUT_SETTLE_MS);
      return;
    }
    terminal.inputWatch.settling = false;
    void checkInput(session, terminal);
  };
  session.scheduler.setTimeout(settle, INPUT_SETTLE_MS);
}

/**
 * Asks the terminal now how it reads and who is in front, and records the answer. An answer
 * that arrives after newer output, or after the command it was asked for, is dropped.
 */
export async function checkInput(session: TabSession, terminal: TabTerminal): Promise<void> {
  const tab = session.tab;
  if (session.closed || !watched(tab, terminal)) return;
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
  if (!session.holds(terminal) || !watched(tab, terminal)) return;
  if (terminal.phase === "running") {
    if (!running || terminal.commandStartedAt !== startedAt) return;
    if (front) noteProgram(session, terminal, front.name, front.command_line);
    const program = front?.name ?? null;
    if (program !== (tab.program ?? null)) {
      tab.program = program;
      if (terminal.fullScreenProgram === null && tab.fullScreen && program) terminal.fullScreenProgram = program;
      session.notifyMeta();
    }
  } else if (running) {
    return;
  }
  if (terminal.outputChunks !== chunks) return;
  recordInput(session, terminal, input);
}

function recordInput(session: TabSession, terminal: TabTerminal, input: TerminalInput | null): void {
  const reading = input?.reading ?? false;
  // A line read with the echo off is a secret; a program in raw mode echoes for itself.
  const secret = reading && input !== null && !input.echo && input.canonical;
  if (terminal.phase === "running" && input !== null && (reading || !input.canonical)) {
    terminal.inputWatch.interactive = true;
  }
  if (reading === terminal.readingTerminal && secret === terminal.secretInput) return;
  terminal.readingTerminal = reading;
  terminal.secretInput = secret;
  session.notifyMeta();
}

/** Where the composer's text goes now: the shell's prompt, the queue, or the program reading. */
export type InputTarget =
  | { kind: "prompt" }
  | { kind: "queue" }
  | { kind: "program"; name: string; secret: boolean };

/**
 * Whether the composer's text goes straight to the terminal now, although the tab is busy:
 * whoever is in front (a program, or the shell at a `read` or its continuation prompt) is
 * blocked reading it. A busy program that is not reading gets nothing until it asks.
 */
export function takesInputNow(session: TabSession): boolean {
  const terminal = session.terminal;
  if (session.closed || !hasMarks(terminal) || !isBusy(session.tab.state)) return false;
  return terminal.readingTerminal;
}

/**
 * Where the composer's text would go now, for the composer to say so: whoever reads the
 * terminal takes it at once, whatever state the screen suggests, and a secret is masked.
 */
export function inputTarget(session: TabSession): InputTarget {
  if (session.closed) return { kind: "prompt" };
  const { tab, terminal } = session;
  const busy = isBusy(tab.state);
  const reading = hasMarks(terminal) && (terminal.phase === "running" || terminal.commandSent) && terminal.readingTerminal;
  if (reading) {
    // With no program in front, the shell itself reads: a `read`, or the rest of a line.
    const program = terminal.phase === "running" ? (tab.program ?? tab.shellName) : tab.shellName;
    return { kind: "program", name: program ?? "the shell", secret: terminal.secretInput };
  }
  return busy ? { kind: "queue" } : { kind: "prompt" };
}
