// What happens to a tab between the native output and exit events and its transcript, besides
// what its screen shows: agent-state guesses from raw output where nothing better can tell,
// the shell's exit, the git branch, and commands written to the terminal.
import { ackOutput, getGitBranch, writeTerminal } from "../../platform/commands";
import type { HookSignalPayload } from "../../platform/events";
import { parseHookSignal } from "../agent/agent-hooks";
import { detectAgentState } from "../agent/agent-state";
import { noteHookSignal, scheduleEvaluation } from "../agent/agent-state-engine";
import { typingQuestion } from "../agent/line-readers";
import { buildContextBlock } from "../attachments/context-block";
import { undoFailedSend } from "../terminal/exited-terminal";
import { showControls } from "../terminal/control-characters";
import { noteOutputForInput, watchInput } from "../terminal/input-watch";
import { commandLineInput, typeToProgram, type WrittenInput } from "../terminal/terminal-input";
import { readerInFront } from "../tabs/foreground-watch";
import type { TabSession } from "../tabs/tab-session";
import { commandMessage, endAtExit, forgetShownOutput, handleParsed, startUnmarkedCommand } from "./screen-transcript";
import { needsAttention, systemMessage, type Tab } from "../tabs/tab-records";
import { plainLine } from "../agent/agent-signals";
import { forgetInput, hasMarks } from "../terminal/tab-terminal";


const COMMAND_MARK_START = "\x1b]133;";

/**
 * One "pty-output" chunk: the emulator takes every chunk in order, and its bytes are
 * acknowledged once parsed.
 */
export function handleOutput(session: TabSession, chunk: string, bytes?: number): void {
  if (session.closed) return;
  const { tab, terminal } = session;
  const ptyId = tab.ptyId;
  terminal.outputChunks += 1;
  // A tab whose shell marks nothing has only its output to guess its program's state from. A
  // chunk holding the shell's first marks is a marking shell's, unless the shell has already
  // run a command unmarked: then marks are a program's.
  if (
    !hasMarks(terminal) &&
    !session.awaitingFirstCommand &&
    (!chunk.includes(COMMAND_MARK_START) || terminal.ranWithoutMarks)
  ) {
    const { state, toolName } = tab;
    detectState(tab, chunk);
    if (tab.state !== state || tab.toolName !== toolName) session.notifyMeta();
  }
  terminal.screen.write(chunk, () => {
    if (bytes !== undefined && bytes > 0) ackOutput(ptyId, bytes).catch(() => {});
    if (!session.holds(terminal)) return;
    handleParsed(session, terminal, chunk.length);
    noteOutputForInput(session, terminal);
    if (terminal.phase === "running" && !session.awaitingFirstCommand) scheduleEvaluation(session, terminal);
  });
}

/** A report of the hooks of the agent in the tab ("agent-signal"). */
export function handleHookSignal(session: TabSession, payload: HookSignalPayload): void {
  const signal = parseHookSignal(payload);
  if (signal && !session.closed) noteHookSignal(session, session.terminal, signal);
}

/** Escape sequences, for reading a raw chunk's last line. */
const ESCAPE_SEQUENCES = /\x1b\[[0-9;?]*[a-zA-Z]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[()][0-9A-Za-z]|\x1b./g;

/**
 * Applies the agent-state rules to a raw chunk; no match leaves the state as it is. A state
 * that asks for the user takes the chunk's last line as the line that says why. Only tabs whose
 * shell marks nothing and whose program reports nothing get these guesses.
 */
export function detectState(tab: Tab, chunk: string): void {
  const detected = detectAgentState(chunk);
  if (!detected) return;
  if (detected.state !== tab.state && needsAttention(detected.state)) tab.attentionText = lastLine(chunk);
  tab.state = detected.state;
  if (detected.toolName !== undefined) tab.toolName = detected.toolName;
}

function lastLine(chunk: string): string | null {
  const lines = chunk.replace(ESCAPE_SEQUENCES, "").split(/\r?\n|\r/).map((line) => plainLine(line));
  return lines.filter((line) => line !== "").at(-1) ?? null;
}

/** Empties the transcript; what the terminal shows from now on starts a new entry. */
export function clearTranscript(session: TabSession): void {
  if (session.closed) return;
  session.tab.messages = [];
  forgetShownOutput(session, session.terminal);
  session.notifyContent();
}

/**
 * One "pty-exit": the tab stays, marked "done" for exit code 0 and "error" otherwise. The
 * emulator may not have parsed the shell's last output yet; it is shown before the note.
 */
export function handleExit(session: TabSession, exitCode: number | null): void {
  if (session.closed) return;
  const terminal = session.terminal;
  terminal.screen.write("", () => {
    if (session.closed) return;
    if (session.terminal === terminal) endAtExit(session, terminal);
    markExited(session, exitCode);
  });
}

function markExited(session: TabSession, exitCode: number | null): void {
  const tab = session.tab;
  tab.state = exitCode === 0 ? "done" : "error";
  tab.exitCode = exitCode;
  tab.terminalExited = true;
  const notice = exitCode === 0 ? "Process exited" : `Process exited with code ${exitCode}`;
  tab.attentionText = notice;
  tab.messages.push(systemMessage(notice, session.scheduler.now()));
  session.notifyMeta();
  session.notifyContent();
}

/** Asks for the git branch of the tab's directory; failures leave the branch as it was. */
export async function refreshBranch(session: TabSession): Promise<void> {
  const tab = session.tab;
  if (session.closed) return;
  const cwd = tab.cwd;
  let answer: string | null;
  try {
    answer = await getGitBranch(cwd);
  } catch {
    return;
  }
  const branch = typeof answer === "string" ? answer : null;
  // The tab may have closed, or moved on to another directory, while git answered.
  if (session.closed || tab.cwd !== cwd || tab.branch === branch) return;
  tab.branch = branch;
  session.notifyMeta();
}

/**
 * Records a command or prompt and writes it to the tab's shell, behind the
 * context block of the tab's attachments when it has some. A failed write leaves
 * the command in the transcript and the state as it was before; a terminal that is
 * gone is noted there, any other failure is passed on.
 */
export async function sendCommand(session: TabSession, text: string): Promise<boolean> {
  const written = await writeCommand(session, text);
  // A line the shell does not start (an unclosed quote) leaves it reading the rest.
  if (!session.closed) watchInput(session, session.terminal);
  return written;
}

async function writeCommand(session: TabSession, text: string): Promise<boolean> {
  const tab = session.tab;
  if (session.closed) return false;
  if (carriesContext(tab, text) && !(await mayType(session, text))) return false;
  // The tab may have closed while the user was asked.
  if (session.closed) return false;
  const terminal = session.terminal;
  const marked = hasMarks(terminal);
  // A program in front, or the shell reading the rest of a line it was sent (an unclosed quote).
  const programInFront = marked && terminal.phase === "running";
  const continuesLine = marked && !programInFront && terminal.commandSent && terminal.readingTerminal;
  // Read with the echo off: the text is shown nowhere and kept nowhere.
  const secret = programInFront && terminal.secretInput;
  tab.composerNotice = null;
  let data = text;
  if (tab.attachments.length > 0) {
    data = buildContextBlock(tab.attachments, text);
    tab.attachments.splice(0);
  }
  // What the last command showed is settled before this one is recorded.
  if (!marked) startUnmarkedCommand(session, terminal);
  tab.messages.push(
    secret
      ? systemMessage(HIDDEN_ANSWER_NOTE, session.scheduler.now())
      : commandMessage(showControls(text), session.scheduler.now()),
  );
  const stateBefore = tab.state;
  session.awaitingFirstCommand = false;
  if (programInFront || continuesLine) forgetInput(terminal);
  if (!programInFront && !continuesLine) {
    tab.state = "working";
    terminal.commandSent = marked;
    // Sent as the last command ended, the line waits for the prompt the shell draws next.
    terminal.sentAtPrompt = terminal.phase === "input";
  }
  session.notifyContent();
  session.notifyMeta();
  const writer = {
    write: (input: string) => writeTerminal(tab.ptyId, input),
    scheduler: session.scheduler,
    outputChunks: () => terminal.outputChunks,
  };
  const write = async (): Promise<WrittenInput> => {
    const bracketedPaste = terminal.screen.bracketedPaste;
    if (programInFront) return typeToProgram(writer, data, bracketedPaste);
    const input = commandLineInput(data, bracketedPaste);
    await writer.write(input.data);
    return input;
  };
  try {
    const written = terminal.sending.then(write);
    terminal.sending = written.then(() => {}, () => {});
    if ((await written).controlsLeftOut) {
      tab.composerNotice = CONTROLS_LEFT_OUT_NOTICE;
      session.notifyContent();
    }
  } catch (error) {
    terminal.commandSent = false;
    const terminalGone = undoFailedSend(tab, stateBefore, error, (note) =>
      tab.messages.push(systemMessage(note, session.scheduler.now())),
    );
    session.notifyContent();
    session.notifyMeta();
    // A gone terminal is told in the transcript; any other failure is the caller's to report.
    if (!terminalGone) throw error;
  }
  return true;
}

function carriesContext(tab: Tab, text: string): boolean {
  return tab.attachments.length > 0 || text.includes("\n");
}

/**
 * Whether a send may be written. Context (attachments, or lines of text for a program) goes
 * only to a program that reads it as a prompt: a shell would run every line of it, and a
 * program this app does not know might. The user's own command lines go to the tab's own shell.
 */
async function mayType(session: TabSession, text: string): Promise<boolean> {
  const { tab, terminal } = session;
  const hasContext = tab.attachments.length > 0;
  const atOwnPrompt = hasMarks(terminal) && terminal.phase !== "running";
  if (atOwnPrompt) return hasContext ? refuseContext(session) : true;
  const reader = await readerInFront(session);
  switch (reader.kind) {
    case "agent":
      return true;
    case "own-shell":
      return hasContext ? refuseContext(session) : true;
    case "shell":
      if (hasContext) return refuseContext(session);
      break;
    case "unknown":
      break;
  }
  const data = hasContext ? buildContextBlock(tab.attachments, text) : text;
  return session.window.questions.ask(typingQuestion(reader.name, data));
}

/** Every line of the block would run as a command: nothing is written, the attachments stay. */
function refuseContext(session: TabSession): false {
  session.tab.composerNotice = REFUSED_CONTEXT_NOTICE;
  session.notifyContent();
  return false;
}

export const CONTROLS_LEFT_OUT_NOTICE =
  "Control characters were left out: this program did not ask for pasted text, so they would have acted as keys.";

/** Stands in the transcript for what was typed while the terminal's echo was off. */
export const HIDDEN_ANSWER_NOTE = "Sent a hidden answer";

export const REFUSED_CONTEXT_NOTICE =
  "Not sent: a shell would run the context as commands. Start the program that should read it, then send.";

/** Writes raw data (such as the interrupt character) to the tab's shell. */
export async function writeToTab(session: TabSession, data: string): Promise<void> {
  if (session.closed) return;
  await writeTerminal(session.tab.ptyId, data);
}
