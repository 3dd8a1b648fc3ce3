// Typed calls of the program's commands. Argument keys are exactly the ones the native
// dispatcher reads; results are the native records with their lower-case, underscore-joined keys.
import { invoke } from "./bridge";

/** A development process found under one of the terminals' shells. */
export interface DetectedProcess {
  pid: number;
  /** Terminal id of the shell it runs under; matches a tab's `ptyId`. */
  source_tab_id: string;
  command: string;
  full_command: string;
  ports: number[];
  uptime_secs: number;
  /** Process group: the processes of one command line (a pipeline, a program's helpers) share it. */
  pgid: number;
}

/** One command from the user's shell history, most recent first in a result. */
export interface HistoryEntry {
  command: string;
  /** Seconds since the epoch; 0 when the history line records no time. */
  timestamp: number;
}

export interface FileMetadata {
  name: string;
  path: string;
  size_bytes: number;
  /** Lower-cased, without the dot; empty when the file has none. */
  extension: string;
}

/** A live terminal, as `listTerminals` reports it. */
export interface TerminalListing {
  id: string;
  /** The shell's working directory now; null once it cannot be read. */
  cwd: string | null;
  /** The shell program's name, such as "bash", "zsh" or "fish". */
  shell: string;
}

/** The program in front of a terminal, while it is not the shell itself. */
export interface ForegroundProcess {
  /** Process id of the foreground process group's leader. */
  pid: number;
  /** Its short name, as /proc/<pid>/comm gives it ("vim", "node"). */
  name: string;
  /** Its arguments joined with spaces. */
  command_line: string;
  /** Blocked in a read on the terminal: it waits for typed input (`cat`, `read`, a password prompt). */
  reading_terminal: boolean;
}

export function createTerminal(): Promise<string> {
  return invoke("create_terminal") as Promise<string>;
}

/** Starts a shell in `cwd`; null (or a missing directory, handled natively) starts it where `createTerminal` would. */
export function createTerminalIn(cwd: string | null): Promise<string> {
  return invoke("create_terminal_in", { cwd }) as Promise<string>;
}

export async function writeTerminal(id: string, data: string): Promise<void> {
  await invoke("write_terminal", { id, data });
}

export async function resizeTerminal(id: string, cols: number, rows: number): Promise<void> {
  await invoke("resize_terminal", { id, cols, rows });
}

export async function closeTerminal(id: string): Promise<void> {
  await invoke("close_terminal", { id });
}

/**
 * Every live terminal, whichever page started it. Listing claims nothing: a page keeps a terminal
 * by its next command on it (a resize will do); after a reload, terminals that no page claims
 * within 10 seconds are closed.
 */
export function listTerminals(): Promise<TerminalListing[]> {
  return invoke("list_terminals") as Promise<TerminalListing[]>;
}

/** Whoever is in front of a terminal (the shell itself included) and how its input is read. */
export interface TerminalInput {
  /** Blocked waiting for typed input: a `read`, a password prompt, a REPL, a line editor. */
  reading: boolean;
  /** The terminal shows what is typed; off while a secret is read (and in raw mode). */
  echo: boolean;
  /** Input is read a line at a time. Off in raw mode, where programs echo for themselves. */
  canonical: boolean;
}

/** How the terminal reads input now; null once it can no longer say (its shell hung up). */
export function getTerminalInput(id: string): Promise<TerminalInput | null> {
  return invoke("get_terminal_input", { id }) as Promise<TerminalInput | null>;
}

/** The program in front of that terminal, or null while the shell itself is. */
export function getForegroundProcess(id: string): Promise<ForegroundProcess | null> {
  return invoke("get_foreground_process", { id }) as Promise<ForegroundProcess | null>;
}

/**
 * Tells the native side that `bytes` of that terminal's output (the "bytes" of its "pty-output"
 * events) have been taken in. A terminal whose unacknowledged output passes about 1 MiB is not
 * read until acknowledgements bring it under a low mark, so the program waits instead of the
 * events piling up.
 */
export async function ackOutput(id: string, bytes: number): Promise<void> {
  await invoke("ack_output", { id, bytes });
}

export function getGitBranch(path: string): Promise<string | null> {
  return invoke("get_git_branch", { path }) as Promise<string | null>;
}

export function readShellHistory(query: string, limit: number): Promise<HistoryEntry[]> {
  return invoke("read_shell_history", { query, limit }) as Promise<HistoryEntry[]>;
}

export function scanProcesses(): Promise<DetectedProcess[]> {
  return invoke("scan_processes") as Promise<DetectedProcess[]>;
}

export async function killProcess(pid: number, force: boolean): Promise<void> {
  await invoke("kill_process", { pid, force });
}

export async function setDockBadge(count: number): Promise<void> {
  await invoke("set_dock_badge", { count });
}

export function statFile(path: string): Promise<FileMetadata> {
  return invoke("stat_file", { path }) as Promise<FileMetadata>;
}

/** Opens an http or https address in the default browser. */
export async function openUrl(url: string): Promise<void> {
  await invoke("open_url", { url });
}

/** A desktop notification about one tab; a click on it comes back as "notification-clicked". */
export interface TabNotice {
  /** The label of the window that holds the tab. */
  window: string;
  tab: string;
  title: string;
  /** Shown as plain text, cut by the native side to a line of about 200 characters. */
  body: string;
}

/** Shows the notice in place of the tab's earlier one; fails when the desktop offers no way to. */
export async function showNotification(notice: TabNotice): Promise<void> {
  await invoke("show_notification", { window: notice.window, tab: notice.tab, title: notice.title, body: notice.body });
}

export async function withdrawNotification(tab: string): Promise<void> {
  await invoke("withdraw_notification", { tab });
}

/** A worktree made for a tab: its folder, its branch (pimlet/<name>) and the base it came from. */
export interface CreatedWorktree {
  path: string;
  branch: string;
  base: string;
  /** The top of the repository's own checkout. */
  repo: string;
}

/** One file a worktree changed against its base, committed or not. */
export interface WorktreeFile {
  path: string;
  status: "added" | "modified" | "deleted" | "untracked";
  /** Lines; null for a binary file. */
  added: number | null;
  removed: number | null;
  binary: boolean;
}

export interface WorktreeStatus {
  branch: string;
  base: string;
  /** Commits of the branch that the base has not. */
  ahead: number;
  /** Commits of the base that the branch has not. */
  behind: number;
  files: WorktreeFile[];
}

export interface WorktreeDiff {
  /** A unified diff. */
  text: string;
  /** Cut at the native side's limit. */
  truncated: boolean;
}

/** Makes branch pimlet/<name> from `base` (null: the repository's current branch) and its worktree. */
export function createWorktree(repo: string, name: string, base: string | null): Promise<CreatedWorktree> {
  return invoke("create_worktree", { repo, name, base }) as Promise<CreatedWorktree>;
}

export function worktreeStatus(path: string): Promise<WorktreeStatus> {
  return invoke("worktree_status", { path }) as Promise<WorktreeStatus>;
}

/** The diff of one changed file, or of all of them when `file` is null. */
export function worktreeDiff(path: string, file: string | null): Promise<WorktreeDiff> {
  return invoke("worktree_diff", { path, file }) as Promise<WorktreeDiff>;
}

/** Stages everything and commits it; answers the new commit. */
export function commitWorktree(path: string, message: string): Promise<{ commit: string }> {
  return invoke("commit_worktree", { path, message }) as Promise<{ commit: string }>;
}

/** Merges the worktree's branch into its base in the repository's own checkout. */
export function mergeWorktree(path: string): Promise<{ base: string; commits: number }> {
  return invoke("merge_worktree", { path }) as Promise<{ base: string; commits: number }>;
}

/** Removes the worktree and its branch; without `force`, refused while something would be lost. */
export async function removeWorktree(path: string, force: boolean): Promise<void> {
  await invoke("remove_worktree", { path, force });
}

/** Shows a folder in the desktop's file manager. */
export async function openFolder(path: string): Promise<void> {
  await invoke("open_folder", { path });
}
