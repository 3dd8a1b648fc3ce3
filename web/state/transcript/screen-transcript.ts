// A tab's transcript, read from its emulator's screen. In a shell that marks its commands, a
// command's output runs from its output mark to its end mark, and the tab's state follows the
// marks. A shell that does not (a nested shell, a remote login, a shell this app did not start)
// has its output read from the line after the command's echo to the next prompt. Either way
// redrawn lines show their final state once, and the echo is the emulator's business.
import type { CommandMark } from "../terminal/command-marks";
import { holdRows, newHeldRows, newOutputMessage, showRows, trimTranscript } from "./output-message";
import { requestFrame } from "../shared/scheduler";
import type { RowPiece, TranscriptRow } from "./transcript-row";
import { forgetInput, type TabTerminal } from "../terminal/tab-terminal";
import { hasExited, isBusy, systemMessage, type Tab, type TabMessage } from "../tabs/tab-records";
import type { TabSession } from "../tabs/tab-session";
import { GENERIC_PACK } from "../agent/agent-packs";
import { readScreen } from "../agent/screen-rules";

/** Commands that ran longer than this show how long they took. */
export const SHOWN_DURATION_MS = 1000;

/** A mark the shell wrote, met while the emulator parses. */
export function handleMark(session: TabSession, terminal: TabTerminal, mark: CommandMark): void {
  // Once a command runs, only its end mark counts: a program that prints marks of its own
  // (a recording played back, a nested shell) must not cut the command's output short.
  if (terminal.phase === "running" && mark.kind !== "commandEnd") return;
  if (terminal.ranWithoutMarks) return;
  switch (mark.kind) {
    case "promptStart":
      terminal.phase = "prompt";
      if (terminal.commandSent && terminal.sentAtPrompt) abandonSend(session, terminal);
      return;
    case "inputStart":
      terminal.phase = "input";
      if (terminal.commandSent) terminal.sentAtPrompt = true;
      terminal.screen.markInput();
      return;
    case "outputStart":
      startCommand(session, terminal);
      return;
    case "commandEnd":
      // An end without a start (the shell's first prompt, or a program's stray mark) ends nothing.
      if (terminal.phase === "running") endCommand(session, terminal, mark.status);
      return;
  }
}

function startCommand(session: TabSession, terminal: TabTerminal): void {
  const tab = session.tab;
  const typed = terminal.screen.typedInput();
  terminal.phase = "running";
  terminal.commandStartedAt = session.scheduler.now();
  terminal.lastOutputAt = terminal.commandStartedAt;
  terminal.message = null;
  terminal.committed = null;
  terminal.screen.startCapture();
  terminal.inputWatch.interactive = false;
  if (!terminal.commandSent && typed !== "") {
    // Typed into the live terminal rather than sent from the composer.
    tab.messages.push(commandMessage(typed, terminal.commandStartedAt));
    session.awaitingFirstCommand = false;
    session.notifyContent();
  }
  terminal.commandSent = false;
  // Whatever the tab showed before, a command now runs; the screen rules take it from here.
  if (!tab.terminalExited && !isBusy(tab.state)) {
    tab.state = "working";
    session.notifyMeta();
  }
}

function endCommand(session: TabSession, terminal: TabTerminal, status: number): void {
  const tab = session.tab;
  const rest = terminal.screen.finishCapture();
  if (rest.length > 0) commitLines(terminal, rest);
  const duration = session.scheduler.now() - terminal.commandStartedAt;
  const failed = status !== 0;
  const slow = duration > SHOWN_DURATION_MS;
  if (!terminal.message && (failed || slow) && !session.awaitingFirstCommand) {
    terminal.message = newOutputMessage(session.scheduler.now());
    tab.messages.push(terminal.message);
  }
  showOutput(session, terminal, []);
  const message = terminal.message;
  if (message && message.rows!.length === 0 && !failed && !slow) {
    // It showed only what the shell drew and took back before its prompt (zsh's end-of-line mark).
    const index = tab.messages.indexOf(message);
    if (index >= 0) tab.messages.splice(index, 1);
    session.notifyContent();
  } else if (message) {
    message.isComplete = true;
    if (failed) message.exitStatus = status;
    if (slow) message.durationMs = duration;
    message._cacheVersion = (message._cacheVersion ?? 0) + 1;
    session.notifyContent();
  }
  leaveCommand(terminal);
  if (tab.program) tab.program = null;
  if (tab.terminalExited) return;
  tab.state = "idle";
  session.notifyMeta();
  if (tab.queue.length > 0) session.drainQueue();
}

/**
 * The shell drew its prompt again without starting the line it was sent: the line was
 * interrupted at a continuation prompt, or was not a command (a syntax error, a comment).
 */
function abandonSend(session: TabSession, terminal: TabTerminal): void {
  const tab = session.tab;
  terminal.commandSent = false;
  forgetInput(terminal);
  if (tab.terminalExited || !isBusy(tab.state)) return;
  tab.state = "idle";
  session.notifyMeta();
  if (tab.queue.length > 0) session.drainQueue();
}

/** Output after this long without a render is a quiet moment's first, and shows at once. */
export const QUIET_MOMENT_MS = 16;
/** During a flood, the transcript is redrawn this often, not every frame. */
export const FLOOD_REFRESH_MS = 250;
/**
 * More output than this between two redraws is a flood, even when the emulator keeps up with
 * it: some hundreds of lines a frame, more than anyone reads as they pass.
 */
export const FLOOD_CHARACTERS = 16 * 1024;

function flooding(terminal: TabTerminal): boolean {
  return terminal.screen.catchingUp || terminal.takenSinceShown > FLOOD_CHARACTERS;
}

/**
 * After each parsed chunk of `taken` characters: final lines join the message now. The live
 * ones show at once when nothing was shown for a frame's time, so the answer to a keystroke is
 * not held back, and otherwise at the next frame, so a stream is rendered once per frame. During
 * a flood (the emulator still has output waiting, or more came since the last redraw than anyone
 * reads) the transcript is redrawn only every FLOOD_REFRESH_MS: each redraw costs the page a
 * frame it would rather parse in, and the shell the processor time it would rather print in.
 */
export function handleParsed(session: TabSession, terminal: TabTerminal, taken: number): void {
  if (!readsOutput(terminal)) return;
  const now = session.scheduler.now();
  terminal.lastOutputAt = now;
  terminal.takenSinceShown += taken;
  const final = terminal.screen.takeFinalLines();
  if (final.length > 0) commitLines(terminal, final);
  if (flooding(terminal)) session.window.flood.noteFlood();
  if (terminal.frameRequested) return;
  if (now - terminal.shownAt >= QUIET_MOMENT_MS && !flooding(terminal)) {
    showLive(session, terminal, now);
    return;
  }
  terminal.frameRequested = true;
  const redraw = (): void =>
    requestFrame(session.scheduler, () => {
      terminal.frameRequested = false;
      if (!readsOutput(terminal)) return;
      if (session.closed) return;
      const frameAt = session.scheduler.now();
      const waited = frameAt - terminal.shownAt;
      if (flooding(terminal) && waited < FLOOD_REFRESH_MS) {
        // The chunks still waiting each end in another call here, which asks again.
        if (terminal.screen.catchingUp) return;
        terminal.frameRequested = true;
        session.scheduler.setTimeout(redraw, FLOOD_REFRESH_MS - waited);
        return;
      }
      showLive(session, terminal, frameAt);
    });
  redraw();
}

/** A command's output is being read: between its marks, or from its send in a shell without them. */
function readsOutput(terminal: TabTerminal): boolean {
  return terminal.screen.capturing && (terminal.phase === "running" || terminal.phase === "unknown");
}

function showLive(session: TabSession, terminal: TabTerminal, now: number): void {
  terminal.shownAt = now;
  terminal.takenSinceShown = 0;
  if (terminal.phase === "unknown") showUnmarked(session, terminal);
  else showOutput(session, terminal, terminal.screen.liveLines());
}

function commitLines(terminal: TabTerminal, pieces: readonly RowPiece[]): void {
  terminal.committed ??= newHeldRows();
  holdRows(terminal.committed, pieces);
}

/** The shell has gone: what its last command printed is final, and shows before any exit note. */
export function endAtExit(session: TabSession, terminal: TabTerminal): void {
  if (!readsOutput(terminal)) return;
  const rest = withoutPrompt(terminal, terminal.screen.finishCapture());
  if (rest.length > 0) commitLines(terminal, rest);
  showOutput(session, terminal, []);
  const message = terminal.message;
  if (message) {
    message.isComplete = true;
    message._cacheVersion = (message._cacheVersion ?? 0) + 1;
    session.notifyContent();
  }
  leaveCommand(terminal);
}

/** Back at the prompt: nothing of the finished command is captured or shown any more. */
function leaveCommand(terminal: TabTerminal): void {
  if (terminal.phase === "running") terminal.phase = "prompt";
  // A flood's redraw may still be due; the next command's first output must not wait for it.
  terminal.frameRequested = false;
  terminal.takenSinceShown = 0;
  terminal.message = null;
  terminal.committed = null;
  forgetInput(terminal);
}

/** The message shows the committed lines and then the live ones; nothing before any output. */
function showOutput(session: TabSession, terminal: TabTerminal, live: readonly RowPiece[]): void {
  const tab = session.tab;
  if (session.awaitingFirstCommand) return;
  const committed = terminal.committed;
  if (!committed && live.length === 0 && !terminal.message) return;
  let message = terminal.message;
  if (!message) {
    message = newOutputMessage(session.scheduler.now());
    terminal.message = message;
    tab.messages.push(message);
    trimTranscript(tab.messages);
  }
  if (showRows(message, committed, live)) session.notifyContent();
}

/** Output of a command in a shell without marks completes this long after it first shows. */
export const MESSAGE_COMPLETION_MS = 2000;

/**
 * A command was sent to a shell that does not mark its commands: what the last one showed is
 * final, and the output of this one starts on the line after its echo.
 */
export function startUnmarkedCommand(session: TabSession, terminal: TabTerminal): void {
  settleUnmarked(session, terminal);
  terminal.commandStartedAt = session.scheduler.now();
  terminal.lastOutputAt = terminal.commandStartedAt;
  terminal.screen.startCapture(true);
}

/** The last command's output, up to the prompt the shell drew after it, is final. */
function settleUnmarked(session: TabSession, terminal: TabTerminal): void {
  if (!terminal.screen.capturing) return;
  const rest = withoutPrompt(terminal, terminal.screen.finishCapture());
  if (rest.length > 0) commitLines(terminal, rest);
  if (terminal.message || !(terminal.committed?.rows ?? []).every(isBlank)) showOutput(session, terminal, []);
  const message = terminal.message;
  if (message && !message.isComplete) {
    message.isComplete = true;
    message._cacheVersion = (message._cacheVersion ?? 0) + 1;
    session.notifyContent();
  }
  leaveCommand(terminal);
}

/** Rows without the shell's prompt, when it is the last of them and the cursor waits after it. */
function withoutPrompt(terminal: TabTerminal, rows: RowPiece[]): RowPiece[] {
  const prompt = terminal.screen.promptAtCursor();
  if (prompt !== null && rows.length > 0 && rows[rows.length - 1]!.text === prompt) rows.pop();
  return rows;
}

/**
 * Shows an unmarked command's output. A prompt drawn at the cursor is the shell's, not output;
 * when it came back with nothing else, the command is over. Otherwise the output completes a
 * while after it first shows, and the tab is taken to be idle then.
 */
function showUnmarked(session: TabSession, terminal: TabTerminal): void {
  const tab = session.tab;
  const prompt = terminal.screen.promptAtCursor();
  const live = withoutPrompt(terminal, terminal.screen.liveLines());
  const hadMessage = terminal.message !== null;
  // Blank lines alone (the line break after an echo) are no output yet.
  const blank = !hadMessage && live.every(isBlank) && (terminal.committed?.rows ?? []).every(isBlank);
  if (!blank) showOutput(session, terminal, live);
  const message = terminal.message;
  if (!message || message.rows!.length === 0) {
    // Only the prompt came back. It is taken for the command's end at the next frame, so that
    // a shell that prints its prompt and exits at once is not sent the next queued prompt.
    if (prompt !== null && tab.state === "working") {
      requestFrame(session.scheduler, () => {
        if (!session.closed && session.tab.state === "working" && terminal.message === null && terminal.screen.promptAtCursor() !== null) {
          returnToIdle(session);
        }
      });
    }
    return;
  }
  if (!hadMessage) {
    session.scheduler.setTimeout(() => completeUnmarked(session, terminal, message), MESSAGE_COMPLETION_MS);
  }
}

/**
 * The output message is complete: what follows it starts another, which completes in its turn,
 * so a program that asks, is answered and goes on is seen to go on.
 */
function isBlank(row: TranscriptRow): boolean {
  return row.text.trim() === "";
}

function completeUnmarked(session: TabSession, terminal: TabTerminal, message: TabMessage): void {
  const tab = session.tab;
  if (session.closed || message.isComplete || terminal.message !== message) return;
  settleUnmarked(session, terminal);
  terminal.screen.startCapture();
  // A command came and went without a prompt mark: this shell does not mark its prompts, and
  // marks seen later come from a program's output.
  terminal.ranWithoutMarks = true;
  // An exited shell keeps "done" or "error"; a question still on the cursor line is still asked.
  if (hasExited(tab.state) || stillAsks(tab, terminal)) return;
  returnToIdle(session);
}

function stillAsks(tab: Tab, terminal: TabTerminal): boolean {
  if (tab.state !== "waitingForPermission" && tab.state !== "waiting") return false;
  const reading = readScreen(terminal.screen.screenText(), GENERIC_PACK, { readingTerminal: false });
  return reading !== null && (reading.state === "waitingForPermission" || reading.state === "waiting");
}

function returnToIdle(session: TabSession): void {
  const tab = session.tab;
  tab.state = "idle";
  session.notifyMeta();
  if (tab.queue.length > 0) session.drainQueue();
}

/**
 * The transcript was emptied: what the running command shows from now on starts a new entry,
 * and an unmarked command's open output, which went with it, is taken to be over.
 */
export function forgetShownOutput(session: TabSession, terminal: TabTerminal): void {
  const tab = session.tab;
  const open = terminal.message !== null && !terminal.message.isComplete;
  terminal.message = null;
  terminal.committed = null;
  if (terminal.screen.capturing) terminal.screen.restartCapture();
  if (open && terminal.phase === "unknown" && !hasExited(tab.state)) returnToIdle(session);
}

export function commandMessage(text: string, now: number): TabMessage {
  return { id: crypto.randomUUID(), kind: "command", text, timestamp: now, isComplete: true };
}

/** A program took the whole screen or gave it back; giving it back brings a note naming the program. */
export function handleFullScreen(session: TabSession, terminal: TabTerminal, active: boolean): void {
  const tab = session.tab;
  if (tab.fullScreen === active) return;
  tab.fullScreen = active;
  if (!active) {
    const name = terminal.fullScreenProgram ?? "full-screen program";
    terminal.fullScreenProgram = null;
    tab.messages.push(systemMessage("Back from " + name, session.scheduler.now()));
    session.notifyContent();
  }
  session.notifyMeta();
}
