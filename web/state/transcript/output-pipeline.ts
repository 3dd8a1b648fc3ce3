// What happens to a tab between the native output and exit events and its transcript:
// working-directory reports, agent-state guesses, echo removal, output gathered until the next
// frame and rendered once per frame, and output messages that complete two seconds after they begin.
import { getGitBranch, writeTerminal } from "../../platform/commands";
import { detectAgentState } from "../agent/agent-state";
import { stripAnsi } from "./ansi-renderer";
import { buildContextBlock } from "../attachments/context-block";
import { collapseCursorUp, containsCursorUp } from "./cursor-up";
import { removeEcho } from "./echo-removal";
import { undoFailedSend } from "../terminal/exited-terminal";
import { showControls } from "../terminal/control-characters";
import { commandLineInput, typeToProgram, type WrittenInput } from "../terminal/terminal-input";
import {
  appendToOutputMessage,
  batchMarkup,
  newOutputMessage,
  stripTrailingPrompt,
  trimTranscript,
} from "./output-message";
import type { TabHost } from "../tabs/tab-host";
import { commandMessage } from "./screen-transcript";
import { hasExited, needsAttention, systemMessage, type Tab, type TabMessage } from "../tabs/tab-records";
import { plainLine } from "../agent/agent-signals";
import { forgetInput, hasMarks, type TabTerminal } from "../terminal/tab-terminal";
import { GENERIC_PACK } from "../agent/agent-packs";
import { readScreen } from "../agent/screen-rules";
import { requestFrame } from "../shared/scheduler";
import { abbreviateHome, cwdFromOsc7 } from "../terminal/working-directory";

export { collapseCursorUp } from "./cursor-up";
export { cwdFromOsc7 } from "../terminal/working-directory";

/** An output message takes appends this long after the flush that began it. */
export const MESSAGE_COMPLETION_MS = 2000;

const CARRIAGE_RETURNS = /\r/g;

export type { OutputBuffer } from "../tabs/tab-host";

// The shell's prompt and command marks (OSC 133). The rules below read prompts from the text
// itself, and a mark after "$ " would hide the prompt from them, so the marks are set aside.
const COMMAND_MARKS = /\x1b\]133;[^\x07\x1b]*(?:\x07|\x1b\\)/g;

function tabByPtyId(manager: TabHost, ptyId: string): Tab | undefined {
  return manager.tabs.find((tab) => tab.ptyId === ptyId);
}

/** One "pty-output" chunk. Terminals of other windows' tabs are ignored. */
export function handleOutput(manager: TabHost, ptyId: string, marked: string): void {
  const tab = tabByPtyId(manager, ptyId);
  if (!tab) return;
  const chunk = marked.replace(COMMAND_MARKS, "");

  const reportedCwd = cwdFromOsc7(chunk);
  if (reportedCwd !== null) {
    const cwd = abbreviateHome(reportedCwd);
    if (cwd !== tab.cwd) {
      tab.cwd = cwd;
      void manager.refreshBranch(tab.id);
      manager.persistSessions();
      manager.notifyMeta(tab.id);
    }
  }

  // The shell's banner and first prompt are not part of the conversation.
  if (manager.awaitingFirstCommand.has(tab.id)) return;

  const stateBefore = tab.state;
  const toolBefore = tab.toolName;
  manager.detectState(tab, chunk);
  if (tab.state !== stateBefore || tab.toolName !== toolBefore) manager.notifyMeta(tab.id);

  let kept = chunk;
  const echo = manager.pendingEcho.get(tab.id);
  if (echo !== undefined) {
    kept = removeEcho(chunk, echo);
    // What follows the echo starts a line. Keeping that line break lets a prompt that comes
    // straight after the echo (`cd`, or any command without output) be dropped as a prompt line.
    if (kept !== "" && kept !== chunk) kept = "\n" + kept;
    // Only the first chunk after a command can hold its echo.
    manager.pendingEcho.delete(tab.id);
  }

  let buffer = manager.outputBuffers.get(tab.id);
  if (!buffer) {
    buffer = { text: "", flushPending: false };
    manager.outputBuffers.set(tab.id, buffer);
  }
  buffer.text = containsCursorUp(kept) ? collapseCursorUp(buffer.text, kept) : buffer.text + kept;
  // A chunk that held only the echo leaves nothing to gather: its flush would change nothing,
  // and the output that follows starts its own batch, so it is not kept waiting behind one.
  // The first output after a quiet moment shows at the next frame; what comes while it waits
  // joins it, so a flood is rendered once per frame.
  if (!buffer.flushPending && buffer.text !== "") {
    const tabId = tab.id;
    const pending = buffer;
    pending.flushPending = true;
    requestFrame(manager.scheduler, () => {
      if (pending.flushPending && manager.outputBuffers.get(tabId) === pending) manager.flushOutput(tabId);
    });
  }
}

/**
 * Applies the agent-state rules to a raw chunk; no match leaves the state as it is. A state
 * that asks for the user takes the chunk's last line as the line that says why.
 */
export function detectState(tab: Tab, chunk: string): void {
  const detected = detectAgentState(chunk);
  if (!detected) return;
  if (detected.state !== tab.state && needsAttention(detected.state)) tab.attentionText = lastLine(chunk);
  tab.state = detected.state;
  if (detected.toolName !== undefined) tab.toolName = detected.toolName;
}

function lastLine(chunk: string): string | null {
  const lines = stripAnsi(chunk).split(/\r?\n|\r/).map((line) => plainLine(line));
  return lines.filter((line) => line !== "").at(-1) ?? null;
}

/** Turns a tab's gathered output into transcript content. */
export function flushOutput(manager: TabHost, tabId: string): void {
  const buffer = manager.outputBuffers.get(tabId);
  const tab = manager.getTab(tabId);
  if (!buffer || !tab) return;
  const gathered = buffer.text;
  buffer.text = "";
  buffer.flushPending = false;

  const text = stripTrailingPrompt(gathered.replace(CARRIAGE_RETURNS, ""));
  const visible = stripAnsi(text).trim();
  if (visible === "") {
    // Only the prompt came back: the command has finished. A batch that held nothing at all
    // (the command's echo alone, already removed) says nothing of the kind: `sleep 3` is
    // still running after its echo, and prompts typed meanwhile must wait in the queue.
    const promptCameBack = gathered.trim() !== "";
    if (tab.state === "working" && promptCameBack) {
      tab.state = "idle";
      manager.notifyMeta(tabId);
      if (tab.queue.length > 0) manager.drainQueue(tabId);
    }
    return;
  }

  const html = batchMarkup(text);
  const last = tab.messages[tab.messages.length - 1];
  if (last && last.kind === "output" && !last.isComplete) {
    appendToOutputMessage(last, visible, html);
  } else {
    tab.messages.push(newOutputMessage(visible, html, manager.scheduler.now()));
  }
  trimTranscript(tab.messages);
  manager.notifyContent(tabId);

  const current = tab.messages[tab.messages.length - 1];
  if (current && current.kind === "output") {
    const messageId = current.id;
    manager.scheduler.setTimeout(() => completeOutputMessage(manager, tabId, messageId), MESSAGE_COMPLETION_MS);
  }
}

function findMessage(messages: readonly TabMessage[], id: string): TabMessage | undefined {
  for (let index = messages.length - 1; index >= 0; index--) {
    if (messages[index]!.id === id) return messages[index];
  }
  return undefined;
}

/** Closes an output message to appends; the tab is then taken to be idle and the next queued prompt goes. */
function completeOutputMessage(manager: TabHost, tabId: string, messageId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  const message = findMessage(tab.messages, messageId);
  if (!message || message.isComplete) return;
  message.isComplete = true;
  // A command came and went without a prompt mark: this shell does not mark its prompts.
  const terminal = manager.terminals.get(tabId);
  if (terminal && !hasMarks(terminal)) terminal.ranWithoutMarks = true;
  // An exited shell keeps "done" or "error", and there is nothing left to send its prompts to.
  if (hasExited(tab.state)) {
    manager.notifyContent(tabId);
    return;
  }
  manager.notifyContent(tabId);
  // A question still on the cursor line is still asked: the tab keeps asking until it is answered.
  if (terminal && stillAsks(tab, terminal)) return;
  returnToIdle(manager, tab);
}

function stillAsks(tab: Tab, terminal: TabTerminal): boolean {
  if (tab.state !== "waitingForPermission" && tab.state !== "waiting") return false;
  const reading = readScreen(terminal.screen.screenText(), GENERIC_PACK, { readingTerminal: false });
  return reading !== null && (reading.state === "waitingForPermission" || reading.state === "waiting");
}

function returnToIdle(manager: TabHost, tab: Tab): void {
  tab.state = "idle";
  manager.notifyMeta(tab.id);
  if (tab.queue.length > 0) manager.drainQueue(tab.id);
}

/**
 * Empties the transcript. An output message still open goes with it, and its two-second
 * check will not find it, so the tab is taken to be idle here, as that check would have.
 */
export function clearTranscript(manager: TabHost, tabId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  const last = tab.messages[tab.messages.length - 1];
  const outputWasOpen = last !== undefined && last.kind === "output" && !last.isComplete;
  tab.messages = [];
  manager.notifyContent(tabId);
  if (outputWasOpen && !hasExited(tab.state)) returnToIdle(manager, tab);
}

/** One "pty-exit": the tab stays, marked "done" for exit code 0 and "error" otherwise. */
export function handleExit(manager: TabHost, ptyId: string, exitCode: number | null): void {
  const tab = tabByPtyId(manager, ptyId);
  if (!tab) return;
  tab.state = exitCode === 0 ? "done" : "error";
  tab.exitCode = exitCode;
  tab.terminalExited = true;
  // The shell's last words may still wait for their frame; they come before the note, not after.
  // The exit state is set first, so this flush neither idles the tab nor sends a queued prompt.
  manager.flushOutput(tab.id);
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
    if (!marked) manager.pendingEcho.set(tabId, text);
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
    manager.pendingEcho.delete(tabId);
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
