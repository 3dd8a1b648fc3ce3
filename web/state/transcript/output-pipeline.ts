// What happens to a tab between the native output and exit events and its transcript, besides
// what its screen shows: agent-state guesses from raw output where nothing better can tell,
// the shell's exit, the git branch, and commands written to the terminal.
import { getGitBranch, writeTerminal } from "../../platform/commands";
import { detectAgentState } from "../agent/agent-state";
import { buildContextBlock } from "../attachments/context-block";
import { undoFailedSend } from "../terminal/exited-terminal";
import { showControls } from "../terminal/control-characters";
import { commandLineInput, typeToProgram, type WrittenInput } from "../terminal/terminal-input";
import type { TabHost } from "../tabs/tab-host";
import { commandMessage, forgetShownOutput, startUnmarkedCommand } from "./screen-transcript";
import { needsAttention, systemMessage, type Tab } from "../tabs/tab-records";
import { plainLine } from "../agent/agent-signals";
import { forgetInput, hasMarks } from "../terminal/tab-terminal";

export { cwdFromOsc7 } from "../terminal/working-directory";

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
export function clearTranscript(manager: TabHost, tabId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  tab.messages = [];
  const terminal = manager.terminals.get(tabId);
  if (terminal) forgetShownOutput(manager, tab, terminal);
  manager.notifyContent(tabId);
}

/** One "pty-exit": the tab stays, marked "done" for exit code 0 and "error" otherwise. */
export function handleExit(manager: TabHost, tab: Tab, exitCode: number | null): void {
  tab.state = exitCode === 0 ? "done" : "error";
  tab.exitCode = exitCode;
  tab.terminalExited = true;
  const notice = exitCode === 0 ? "Process exited" : `Process exited with code ${exitCode}`;
  tab.attentionText = notice;
  tab.messages.push(systemMessage(notice, manager.scheduler.now()));
  manager.notifyMeta(tab.id);
  manager.notifyContent(tab.id);
}

/** Asks for the git branch of the tab's directory; failures leave the branch as it was. */
export async function refreshBranch(manager: TabHost, tabId: string): Promise<void> {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  const cwd = tab.cwd;
  let answer: string | null;
  try {
    answer = await getGitBranch(cwd);
  } catch {
    return;
  }
  const branch = typeof answer === "string" ? answer : null;
  // The tab may have closed, or moved on to another directory, while git answered.
  const current = manager.getTab(tabId);
  if (!current || current.cwd !== cwd || current.branch === branch) return;
  current.branch = branch;
  manager.notifyMeta(tabId);
}

/**
 * Records a command or prompt and writes it to the tab's shell, behind the
 * context block of the tab's attachments when it has some. A failed write leaves
 * the command in the transcript and the state as it was before; a terminal that is
 * gone is noted there, any other failure is passed on.
 */
export async function sendCommand(manager: TabHost, tabId: string, text: string): Promise<boolean> {
  const initial = manager.getTab(tabId);
  if (!initial) return false;
  if (carriesContext(initial, text) && !(await mayType(manager, initial, text))) return false;
  // The tab may have closed while the user was asked.
  const tab = manager.getTab(tabId);
  if (!tab) return false;
  const terminal = manager.terminals.get(tabId);
  const marked = terminal !== undefined && hasMarks(terminal);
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
  if (terminal && !marked) startUnmarkedCommand(manager, tab, terminal);
  tab.messages.push(
    secret
      ? systemMessage(HIDDEN_ANSWER_NOTE, manager.scheduler.now())
      : commandMessage(showControls(text), manager.scheduler.now()),
  );
  const stateBefore = tab.state;
  manager.awaitingFirstCommand.delete(tabId);
  if (terminal && (programInFront || continuesLine)) forgetInput(terminal);
  if (!programInFront && !continuesLine) {
    tab.state = "working";
    if (terminal) {
      terminal.commandSent = marked;
      // Sent as the last command ended, the line waits for the prompt the shell draws next.
      terminal.sentAtPrompt = terminal.phase === "input";
    }
  }
  manager.notifyContent(tabId);
  manager.notifyMeta(tabId);
  const writer = {
    write: (input: string) => writeTerminal(tab.ptyId, input),
    scheduler: manager.scheduler,
    outputChunks: () => terminal?.outputChunks ?? 0,
  };
  const write = async (): Promise<WrittenInput> => {
    const bracketedPaste = terminal?.screen.bracketedPaste ?? false;
    if (programInFront) return typeToProgram(writer, data, bracketedPaste);
    const input = commandLineInput(data, bracketedPaste);
    await writer.write(input.data);
    return input;
  };
  try {
    const written = (terminal?.sending ?? Promise.resolve()).then(write);
    if (terminal) terminal.sending = written.then(() => {}, () => {});
    if ((await written).controlsLeftOut) {
      tab.composerNotice = CONTROLS_LEFT_OUT_NOTICE;
      manager.notifyContent(tabId);
    }
  } catch (error) {
    if (terminal) terminal.commandSent = false;
    const terminalGone = undoFailedSend(tab, stateBefore, error, (note) =>
      tab.messages.push(systemMessage(note, manager.scheduler.now())),
    );
    manager.notifyContent(tabId);
    manager.notifyMeta(tabId);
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
async function mayType(manager: TabHost, tab: Tab, text: string): Promise<boolean> {
  const hasContext = tab.attachments.length > 0;
  const terminal = manager.terminals.get(tab.id);
  const atOwnPrompt = hasMarks(terminal) && terminal!.phase !== "running";
  if (atOwnPrompt) return hasContext ? refuseContext(manager, tab) : true;
  const reader = await manager.readerInFront(tab.id);
  switch (reader.kind) {
    case "agent":
      return true;
    case "own-shell":
      return hasContext ? refuseContext(manager, tab) : true;
    case "shell":
      if (hasContext) return refuseContext(manager, tab);
      break;
    case "unknown":
      break;
  }
  const data = hasContext ? buildContextBlock(tab.attachments, text) : text;
  return manager.confirmTyping(reader.name, data);
}

/** Every line of the block would run as a command: nothing is written, the attachments stay. */
function refuseContext(manager: TabHost, tab: Tab): false {
  tab.composerNotice = REFUSED_CONTEXT_NOTICE;
  manager.notifyContent(tab.id);
  return false;
}

export const CONTROLS_LEFT_OUT_NOTICE =
  "Control characters were left out: this program did not ask for pasted text, so they would have acted as keys.";

/** Stands in the transcript for what was typed while the terminal's echo was off. */
export const HIDDEN_ANSWER_NOTE = "Sent a hidden answer";

export const REFUSED_CONTEXT_NOTICE =
  "Not sent: a shell would run the context as commands. Start the program that should read it, then send.";

/** Writes raw data (such as the interrupt character) to the tab's shell. */
export async function writeToTab(manager: TabHost, tabId: string, data: string): Promise<void> {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  await writeTerminal(tab.ptyId, data);
}
