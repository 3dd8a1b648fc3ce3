// What a tab knows of its terminal beyond the transcript: the emulator, where the shell is in
// its prompt-command cycle (from its marks), and the program in front.
import type { HookReport } from "../agent/agent-hooks";
import type { ProgressSignal } from "../agent/agent-signals";
import type { TimerHandle } from "../shared/scheduler";
import type { TerminalScreen } from "./terminal-screen";
import type { TabMessage, TabState } from "../tabs/tab-records";
import type { HeldRows } from "../transcript/output-message";

/** What the agent-state rules know of the command running in front, besides its screen. */
export interface AgentTracking {
  /** The program in front, from the foreground lookup: its name (comm) and command line. */
  programName: string | null;
  commandLine: string | null;
  /** The title the program set while this command runs. */
  title: string | null;
  progress: ProgressSignal | null;
  /** The agent's hooks' latest report, while its session lasts: it outranks the screen. */
  hook: HookReport | null;
  /** The program was seen at work since its input last came back. */
  turnSeen: boolean;
  /** The state in which a notification or bell last asked for the user: one per entry. */
  attentionRaisedIn: TabState | null;
  lastEvaluatedAt: number;
  pendingEvaluation: TimerHandle | null;
  /** Tells the timer of an earlier command that it is no longer the one to run. */
  watchGeneration: number;
}

export function newAgentTracking(): AgentTracking {
  return {
    programName: null,
    commandLine: null,
    title: null,
    progress: null,
    hook: null,
    turnSeen: false,
    attentionRaisedIn: null,
    lastEvaluatedAt: Number.NEGATIVE_INFINITY,
    pendingEvaluation: null,
    watchGeneration: 0,
  };
}

export interface InputWatchState {
  /** A poll of how the terminal reads is under way for this terminal. */
  running: boolean;
  /** A look is due once the output stops for a moment. */
  settling: boolean;
  /**
   * The running command has read the terminal or taken its keys raw: text queued while it is
   * busy is meant for it, not for the shell once it has ended.
   */
  interactive: boolean;
}

/**
 * "unknown" until the shell's first mark: such a tab (a shell without our integration, a
 * remote login) has its output read from the line after each command's echo.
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
  /** The running command's final rows, held with the message caps applied. */
  committed: HeldRows | null;
  frameRequested: boolean;
  /** When the live lines were last rendered into the transcript. */
  shownAt: number;
  /** Characters of output taken in since then. */
  takenSinceShown: number;
  lastOutputAt: number;
  /** Output chunks received, whatever the phase: a program's redraw shows it took its input. */
  outputChunks: number;
  /**
   * The shell had drawn the prompt the awaited command (`commandSent`) was written at: a prompt
   * started after that is a new one, and the command was not run.
   */
  sentAtPrompt: boolean;
  /** Whoever is in front (the shell included) is blocked reading the terminal. */
  readingTerminal: boolean;
  /** It reads a line with the echo off: a password or another secret. */
  secretInput: boolean;
  inputWatch: InputWatchState;
  /** Name of the program that took the alternate screen. */
  fullScreenProgram: string | null;
  /**
   * A command's output ended before the shell marked any prompt: this shell does not mark its
   * prompts, so marks seen later come from a program's output and the tab stays without marks.
   */
  ranWithoutMarks: boolean;
  /**
   * The sends still being written, in order. A send to a program pauses before its Enter, and
   * the next send waits for it, so that two texts never run into one another.
   */
  sending: Promise<void>;
  agent: AgentTracking;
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
    takenSinceShown: 0,
    lastOutputAt: 0,
    outputChunks: 0,
    sentAtPrompt: false,
    readingTerminal: false,
    secretInput: false,
    inputWatch: { running: false, settling: false, interactive: false },
    fullScreenProgram: null,
    ranWithoutMarks: false,
    sending: Promise.resolve(),
    agent: newAgentTracking(),
  };
}

export function hasMarks(terminal: TabTerminal | undefined): boolean {
  return terminal !== undefined && terminal.phase !== "unknown";
}

/** A send was written: until the terminal is asked again, it is not taken to be reading. */
export function forgetInput(terminal: TabTerminal): void {
  terminal.readingTerminal = false;
  terminal.secretInput = false;
}
