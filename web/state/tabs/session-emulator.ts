// The emulator behind a tab's shell, and where what it parses goes: the shell's marks to the
// transcript and to the watch of what runs in front, a program's signals, title and bell to the
// agent rules, the working directory to the tab, and the emulator's replies back to the terminal.
import { resizeTerminal, writeTerminal } from "../../platform/commands";
import { forgetCommand, noteBell, noteSignal, noteTitle } from "../agent/agent-state-engine";
import type { InputFirst } from "../terminal/input-first";
import { newTabTerminal, type TabTerminal } from "../terminal/tab-terminal";
import { TerminalScreen } from "../terminal/terminal-screen";
import { abbreviateHome } from "../terminal/working-directory";
import { refreshBranch } from "../transcript/output-pipeline";
import { handleFullScreen, handleMark } from "../transcript/screen-transcript";
import { followCommand } from "./foreground-watch";
import { lastCommandName } from "./tab-records";
import type { TabSession } from "./tab-session";

/**
 * A new emulator for the session's shell. `inputFirst` holds back output while the user's input
 * is answered; `save` is called when the tab changed in what is saved of it (its directory).
 */
export function startEmulator(session: TabSession, inputFirst: InputFirst, save: () => void): TabTerminal {
  const screen = new TerminalScreen(
    {
      reply: (data) => {
        if (!session.closed) writeTerminal(session.tab.ptyId, data).catch(() => {});
      },
      mark: (mark) => {
        if (session.closed) return;
        const terminal = session.terminal;
        const wasRunning = terminal.phase === "running";
        handleMark(session, terminal, mark);
        if (!wasRunning && terminal.phase === "running") followCommand(session, terminal);
        else if (wasRunning && terminal.phase !== "running") forgetCommand(session, terminal);
      },
      signal: (signal) => {
        if (!session.closed) noteSignal(session, session.terminal, signal);
      },
      title: (title) => {
        if (!session.closed) noteTitle(session, session.terminal, title);
      },
      bell: () => {
        if (!session.closed) noteBell(session, session.terminal);
      },
      workingDirectory: (path) => moveTo(session, abbreviateHome(path), save),
      fullScreen: (active) => {
        if (session.closed) return;
        const { tab, terminal } = session;
        if (active) terminal.fullScreenProgram = tab.program ?? lastCommandName(tab);
        handleFullScreen(session, terminal, active);
      },
    },
    { inputFirst },
  );
  return newTabTerminal(screen);
}

function moveTo(session: TabSession, cwd: string, save: () => void): void {
  const tab = session.tab;
  if (session.closed || tab.cwd === cwd) return;
  tab.cwd = cwd;
  void refreshBranch(session);
  save();
  session.notifyMeta();
}

/** Sizes the tab's emulator and its terminal to the pane; unchanged sizes cost nothing. */
export function resizeEmulator(session: TabSession, columns: number, rows: number): void {
  if (session.closed || columns < 2 || rows < 2) return;
  if (!session.terminal.screen.resize(columns, rows)) return;
  resizeTerminal(session.tab.ptyId, columns, rows).catch((error: unknown) => console.warn("resize_terminal failed", error));
}
