import type { Attachment } from "../attachments/attachment-records";
import { rowsText, type TranscriptRow } from "../transcript/transcript-row";
import type { WorktreeSummary } from "../worktrees/worktree-summary";

export interface QueuedPrompt {
  id: string;
  /** The prompt exactly as it will be sent. */
  text: string;
  createdAt: number;
  /**
   * The interactive program (an agent, a REPL) it was written for, which it goes to only while
   * that program runs: the shell's prompt would take it as a command.
   */
  typedFor?: { program: string; commandStartedAt: number };
  /**
   * Why it waits for the user to send or remove it, rather than going by itself: its program
   * ended first, or it was refused when its turn came.
   */
  held?: string;
}

export type TabState =
  | "idle"
  | "working"
  | "thinking"
  | "toolRunning"
  | "waiting"
  | "waitingForPermission"
  | "done"
  | "error";

export interface TabMessage {
  id: string;
  kind: "system" | "command" | "output";
  /** A command as typed, or a notice; empty for output, which holds rows (read `messageText`). */
  text: string;
  /** For output: one row per line the program wrote, with its styles. */
  rows?: TranscriptRow[];
  /** For output: the characters of its rows joined by line breaks. */
  textLength?: number;
  timestamp: number;
  /** False while an output message may still take appends. */
  isComplete: boolean;
  collapsed?: boolean;
  /** Bumped on every change of its rows, so a view can cache work derived from them. */
  _cacheVersion?: number;
  /** For output: the command's non-zero exit status, from the shell's end mark. */
  exitStatus?: number;
  /** For output: how long the command ran, when that was over a second. */
  durationMs?: number;
  /** For the divider above a restored transcript: when that transcript was kept. */
  restoredAt?: number;
}

/** The git worktree a tab was opened in, of Pimlet's own making. */
export interface TabWorktree {
  path: string;
  /** pimlet/<name> */
  branch: string;
  /** The branch (or commit) it was made from and is compared with. */
  base: string;
  /** The repository's own checkout. */
  repo: string;
}

/** A tab is a live, mutable record: views get this object, never a copy. */
export interface Tab {
  id: string;
  ptyId: string;
  name: string;
  color: string;
  emoji: string;
  emojiLocked: boolean;
  state: TabState;
  cwd: string;
  branch: string | null;
  toolName: string | null;
  exitCode: number | null;
  /** The native side no longer has the tab's terminal: its shell exited, or a write found it gone. */
  terminalExited: boolean;
  attachments: Attachment[];
  queue: QueuedPrompt[];
  messages: TabMessage[];
  /** A full-screen program holds the terminal: the pane shows it live. */
  fullScreen?: boolean;
  /** The user asked the pane to show the live terminal. */
  showTerminal?: boolean;
  /** The agent in front reports its state through its hooks (the pane header says "hooks"). */
  hooked?: boolean;
  /** The program running in front of the shell, when known. */
  program?: string | null;
  /** The shell's own name ("bash", "zsh", "fish"), when known. */
  shellName?: string | null;
  /**
   * The composer holds text not sent yet. Only whether, never the text: it may be a secret
   * being typed. Asked about before a quit would lose it.
   */
  unsentDraft?: boolean;
  /** Why the composer's last send was refused; cleared by the next send. */
  composerNotice?: string | null;
  /** The window title the running program set, shown in the pane header's tooltip. */
  title?: string | null;
  /** What the tab asks or reports to the user: a question line, a notification's text, an error. */
  attentionText?: string | null;
  /**
   * Bumped each time the tab newly asks for the user without its state changing (a program's
   * notification, a bell while the tab is in the background). Entries into a state that needs
   * attention are seen from `state` itself.
   */
  attentionSeq?: number;
  /** The worktree the tab works in, when it was opened in one. */
  worktree?: TabWorktree;
  /** What that worktree changed against its base, as last read; null when it could not be read. */
  worktreeChanges?: WorktreeSummary | null;
}

/** What a message says as plain text: a command as typed, a notice, or output's rows one per line. */
export function messageText(message: TabMessage): string {
  return message.rows ? rowsText(message.rows) : message.text;
}

export function systemMessage(text: string, now: number): TabMessage {
  return { id: crypto.randomUUID(), kind: "system", text, timestamp: now, isComplete: true };
}

export const BUSY_STATES: ReadonlySet<TabState> = new Set(["working", "thinking", "toolRunning"]);
export const ATTENTION_STATES: ReadonlySet<TabState> = new Set([
  "waiting",
  "waitingForPermission",
  "error",
  "done",
]);

export function isBusy(state: TabState): boolean {
  return BUSY_STATES.has(state);
}

export function needsAttention(state: TabState): boolean {
  return ATTENTION_STATES.has(state);
}

/** The tabs, other than the active one, that wait for the user. */
export function attentionCount(tabs: readonly Tab[], activeTabId: string | null): number {
  return tabs.filter((tab) => tab.id !== activeTabId && needsAttention(tab.state)).length;
}

/** A shell that has exited keeps "done" or "error" until the user closes its tab. */
export function hasExited(state: TabState): boolean {
  return state === "done" || state === "error";
}

/** The tab's last command as typed. */
export function lastCommandText(tab: Tab): string | null {
  for (let index = tab.messages.length - 1; index >= 0; index--) {
    const message = tab.messages[index]!;
    if (message.kind === "command") return message.text.trim() || null;
  }
  return null;
}

/** The first word of the tab's last command, naming the program it started. */
export function lastCommandName(tab: Tab): string | null {
  return lastCommandText(tab)?.split(/\s+/)[0] || null;
}
