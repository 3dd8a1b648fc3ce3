// The transcript of a tab whose shell marks its commands: each command's output is read from
// the emulator's screen between the output mark and the end mark, so redrawn lines show their
// final state once, and the tab's state follows the marks instead of guesses.
import type { CommandMark } from "../terminal/command-marks";
import { commitRenderedLines, FOLD_THRESHOLD_LINES, newOutputMessage, trimTranscript } from "./output-message";
import type { FloodWatch } from "../terminal/flood-watch";
import { requestFrame, type Scheduler } from "../shared/scheduler";
import type { RenderedLine } from "../terminal/screen-line-markup";
import { forgetInput, type TabTerminal } from "../terminal/tab-terminal";
import { escapeHtml } from "./ansi-renderer";
import { isBusy, systemMessage, type Tab, type TabMessage } from "../tabs/tab-records";

/** Commands that ran longer than this show how long they took. */
export const SHOWN_DURATION_MS = 1000;

export interface TranscriptHost {
  readonly scheduler: Scheduler;
  /** Told when an emulator is found behind its output. */
  readonly flood: FloodWatch;
  /** Tabs whose output is ignored until their first command, so the shell's banner stays out. */
  readonly awaitingFirstCommand: Set<string>;
  getTab(id: string): Tab | undefined;
  notifyMeta(tabId: string): void;
  notifyContent(tabId: string): void;
  drainQueue(tabId: string): void;
}

/** A mark the shell wrote, met while the emulator parses. */
export function handleMark(host: TranscriptHost, tab: Tab, terminal: TabTerminal, mark: CommandMark): void {
  // Once a command runs, only its end mark counts: a program that prints marks of its own
  // (a recording played back, a nested shell) must not cut the command's output short.
  if (terminal.phase === "running" && mark.kind !== "commandEnd") return;
  if (terminal.ranWithoutMarks) return;
  switch (mark.kind) {
    case "promptStart":
      terminal.phase = "prompt";
      if (terminal.commandSent && terminal.sentAtPrompt) abandonSend(host, tab, terminal);
      return;
    case "inputStart":
      terminal.phase = "input";
      if (terminal.commandSent) terminal.sentAtPrompt = true;
      terminal.screen.markInput();
      return;
    case "outputStart":
      startCommand(host, tab, terminal);
      return;
    case "commandEnd":
      // An end without a start (the shell's first prompt, or a program's stray mark) ends nothing.
      if (terminal.phase === "running") endCommand(host, tab, terminal, mark.status);
      return;
  }
}

function startCommand(host: TranscriptHost, tab: Tab, terminal: TabTerminal): void {
  const typed = terminal.screen.typedInput();
  terminal.phase = "running";
  terminal.commandStartedAt = host.scheduler.now();
  terminal.lastOutputAt = terminal.commandStartedAt;
  terminal.message = null;
  terminal.committed = null;
  terminal.screen.startCapture();
  terminal.inputWatch.interactive = false;
  if (!terminal.commandSent && typed !== "") {
    // Typed into the live terminal rather than sent from the composer.
    tab.messages.push(commandMessage(typed, terminal.commandStartedAt));
    host.awaitingFirstCommand.delete(tab.id);
    host.notifyContent(tab.id);
  }
  terminal.commandSent = false;
  // Whatever the tab showed before, a command now runs; the screen rules take it from here.
  if (!tab.terminalExited && !isBusy(tab.state)) {
    tab.state = "working";
    host.notifyMeta(tab.id);
  }
}

function endCommand(host: TranscriptHost, tab: Tab, terminal: TabTerminal, status: number): void {
  const rest = terminal.screen.finishCapture();
  if (rest.length > 0) commitLines(host, terminal, rest);
  const duration = host.scheduler.now() - terminal.commandStartedAt;
  const failed = status !== 0;
  const slow = duration > SHOWN_DURATION_MS;
  if (!terminal.message && (failed || slow) && !host.awaitingFirstCommand.has(tab.id)) {
    terminal.message = newOutputMessage("", "", host.scheduler.now());
    tab.messages.push(terminal.message);
  }
  showOutput(host, tab, terminal, []);
  const message = terminal.message;
  if (message && message.text === "" && !failed && !slow) {
    // It showed only what the shell drew and took back before its prompt (zsh's end-of-line mark).
    const index = tab.messages.indexOf(message);
    if (index >= 0) tab.messages.splice(index, 1);
    host.notifyContent(tab.id);
  } else if (message) {
    message.isComplete = true;
    if (failed) message.exitStatus = status;
    if (slow) message.durationMs = duration;
    message._cacheVersion = (message._cacheVersion ?? 0) + 1;
    host.notifyContent(tab.id);
  }
  leaveCommand(terminal);
  if (tab.program) tab.program = null;
  if (tab.terminalExited) return;
  tab.state = "idle";
  host.notifyMeta(tab.id);
  if (tab.queue.length > 0) host.drainQueue(tab.id);
}

/**
 * The shell drew its prompt again without starting the line it was sent: the line was
 * interrupted at a continuation prompt, or was not a command (a syntax error, a comment).
 */
function abandonSend(host: TranscriptHost, tab: Tab, terminal: TabTerminal): void {
  terminal.commandSent = false;
  forgetInput(terminal);
  if (tab.terminalExited || !isBusy(tab.state)) return;
  tab.state = "idle";
  host.notifyMeta(tab.id);
  if (tab.queue.length > 0) host.drainQueue(tab.id);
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
export function handleParsed(host: TranscriptHost, tab: Tab, terminal: TabTerminal, taken: number): void {
  if (terminal.phase !== "running" || !terminal.screen.capturing) return;
  const now = host.scheduler.now();
  terminal.lastOutputAt = now;
  terminal.takenSinceShown += taken;
  const final = terminal.screen.takeFinalLines();
  if (final.length > 0) commitLines(host, terminal, final);
  if (flooding(terminal)) host.flood.noteFlood();
  if (terminal.frameRequested) return;
  if (now - terminal.shownAt >= QUIET_MOMENT_MS && !flooding(terminal)) {
    showLive(host, tab, terminal, now);
    return;
  }
  terminal.frameRequested = true;
  const redraw = (): void =>
    requestFrame(host.scheduler, () => {
      terminal.frameRequested = false;
      if (terminal.phase !== "running" || !terminal.screen.capturing) return;
      const current = host.getTab(tab.id);
      if (!current) return;
      const frameAt = host.scheduler.now();
      const waited = frameAt - terminal.shownAt;
      if (flooding(terminal) && waited < FLOOD_REFRESH_MS) {
        // The chunks still waiting each end in another call here, which asks again.
        if (terminal.screen.catchingUp) return;
        terminal.frameRequested = true;
        host.scheduler.setTimeout(redraw, FLOOD_REFRESH_MS - waited);
        return;
      }
      showLive(host, current, terminal, frameAt);
    });
  redraw();
}

function showLive(host: TranscriptHost, tab: Tab, terminal: TabTerminal, now: number): void {
  terminal.shownAt = now;
  terminal.takenSinceShown = 0;
  showOutput(host, tab, terminal, terminal.screen.liveLines());
}

function commitLines(host: TranscriptHost, terminal: TabTerminal, lines: readonly RenderedLine[]): void {
  terminal.committed = commitRenderedLines(terminal.committed, lines, host.scheduler.now());
}

/** The shell has gone: what its last command printed is final, and shows before any exit note. */
export function endAtExit(host: TranscriptHost, tab: Tab, terminal: TabTerminal): void {
  if (terminal.phase !== "running") return;
  const rest = terminal.screen.finishCapture();
  if (rest.length > 0) commitLines(host, terminal, rest);
  showOutput(host, tab, terminal, []);
  const message = terminal.message;
  if (message) {
    message.isComplete = true;
    message._cacheVersion = (message._cacheVersion ?? 0) + 1;
    host.notifyContent(tab.id);
  }
  leaveCommand(terminal);
}

/** Back at the prompt: nothing of the finished command is captured or shown any more. */
function leaveCommand(terminal: TabTerminal): void {
  terminal.phase = "prompt";
  // A flood's redraw may still be due; the next command's first output must not wait for it.
  terminal.frameRequested = false;
  terminal.takenSinceShown = 0;
  terminal.message = null;
  terminal.committed = null;
  forgetInput(terminal);
}

/** The message shows the committed lines and then the live ones; nothing before any output. */
function showOutput(host: TranscriptHost, tab: Tab, terminal: TabTerminal, live: readonly RenderedLine[]): void {
  if (host.awaitingFirstCommand.has(tab.id)) return;
  const committed = terminal.committed;
  if (!committed && live.length === 0 && !terminal.message) return;
  const liveText = live.map((line) => line.text).join("\n");
  const liveHtml = live.map((line) => line.html).join("\n");
  const joiner = committed && live.length > 0 ? "\n" : "";
  const text = (committed?.text ?? "") + joiner + liveText;
  const html = (committed?.html ?? "") + joiner + liveHtml;
  let message = terminal.message;
  if (!message) {
    message = newOutputMessage("", "", host.scheduler.now());
    terminal.message = message;
    tab.messages.push(message);
    trimTranscript(tab.messages);
  }
  if (message.text === text && message.html === html) return;
  message.text = text;
  message.html = html;
  message.lineCount = (committed?.lineCount ?? 0) + live.length;
  if (message.lineCount > FOLD_THRESHOLD_LINES) message.collapsed ??= true;
  else message.collapsed = false;
  message._cacheVersion = (message._cacheVersion ?? 0) + 1;
  host.notifyContent(tab.id);
}

export function commandMessage(text: string, now: number): TabMessage {
  return { id: crypto.randomUUID(), kind: "command", text, html: escapeHtml(text), timestamp: now, isComplete: true };
}

/** A program took the whole screen or gave it back; giving it back brings a note naming the program. */
export function handleFullScreen(host: TranscriptHost, tab: Tab, terminal: TabTerminal, active: boolean): void {
  if (tab.fullScreen === active) return;
  tab.fullScreen = active;
  if (!active) {
    const name = terminal.fullScreenProgram ?? "full-screen program";
    terminal.fullScreenProgram = null;
    tab.messages.push(systemMessage("Back from " + name, host.scheduler.now()));
    host.notifyContent(tab.id);
  }
  host.notifyMeta(tab.id);
}
