// What a tab knows of its terminal beyond the transcript: the emulator, where the shell is in
// its prompt-command cycle (from its marks), and the program in front.
import type { TerminalScreen } from "./terminal-screen";
import type { TabMessage } from "./tab-records";

/**
 * "unknown" until the shell's first mark: such a tab (a shell without our integration, a
 * remote login) keeps the pattern rules.
 */
export type ShellPhase = "unknown" | "prompt" | "input" | "running";

export interface TabTerminal {
  readonly screen: TerminalScreen;
  phase: ShellPhase;
  /** The composer sent the command now starting, and already recorded it. */
  commandSent: boolean;
  commandStartedAt: number;
  /** The transcript entry of the running command's output, once it has shown some. */
  message: TabMessage | null;
  /** The running command's final lines, held with the message caps applied. */
  committed: TabMessage | null;
  frameRequested: boolean;
  /** When the live lines were last rendered into the transcript. */
  shownAt: number;
  lastOutputAt: number;
  /** The program in front is blocked reading the terminal. */
  readingTerminal: boolean;
  /** Name of the program that took the alternate screen. */
  fullScreenProgram: string | null;
  /**
   * A command's output ended before the shell marked any prompt: this shell does not mark its
   * prompts, so marks seen later come from a program's output and the pattern rules keep the tab.
   */
  ranWithoutMarks: boolean;
}

export function newTabTerminal(screen: TerminalScreen): TabTerminal {
  return {
    screen,
    phase: "unknown",
    commandSent: false,
    commandStartedAt: 0,
    message: null,
    committed: null,
    frameRequested: false,
    shownAt: Number.NEGATIVE_INFINITY,
    lastOutputAt: 0,
    readingTerminal: false,
    fullScreenProgram: null,
    ranWithoutMarks: false,
  };
}

export function hasMarks(terminal: TabTerminal | undefined): boolean {
  return terminal !== undefined && terminal.phase !== "unknown";
}
