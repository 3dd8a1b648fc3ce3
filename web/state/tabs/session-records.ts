import { MAX_TABS_PER_WINDOW, MAX_TABS_TOTAL } from "./tab-caps";
import type { Tab, TabWorktree } from "./tab-records";

/** The saved form of a tab in "sessions.json"; members in this order. */
export interface SessionRecord {
  id: string;
  name: string;
  color: string;
  emoji: string;
  emojiLocked: boolean;
  cwd: string;
  /** The tab's 0-based position in its window when it was saved. */
  order: number;
  /**
   * The terminal the tab held. A page that reloads while the app runs finds its shells still
   * alive and takes them back; after a restart the id names nothing and a new shell starts.
   */
  ptyId?: string;
  /** The worktree the tab works in; a restart brings the tab back in it while it is there. */
  worktree?: TabWorktree;
}

export function toSessionRecord(tab: Tab, order: number): SessionRecord {
  return {
    id: tab.id,
    name: tab.name,
    color: tab.color,
    emoji: tab.emoji,
    emojiLocked: tab.emojiLocked,
    cwd: tab.cwd,
    order,
    ptyId: tab.ptyId,
    ...(tab.worktree ? { worktree: { ...tab.worktree } } : {}),
  };
}

function isTabWorktree(value: unknown): value is TabWorktree {
  if (typeof value !== "object" || value === null) return false;
  const worktree = value as Record<string, unknown>;
  return ["path", "branch", "base", "repo"].every((key) => typeof worktree[key] === "string");
}

function isSessionRecord(value: unknown): value is SessionRecord {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.id === "string" &&
    typeof record.name === "string" &&
    typeof record.color === "string" &&
    typeof record.emoji === "string" &&
    typeof record.emojiLocked === "boolean" &&
    typeof record.cwd === "string" &&
    typeof record.order === "number" &&
    (record.ptyId === undefined || typeof record.ptyId === "string") &&
    (record.worktree === undefined || isTabWorktree(record.worktree))
  );
}

/** The session records of a stored list; anything else (a hand-edited or damaged entry) is left out. */
export function parseSessionRecords(value: unknown): SessionRecord[] {
  if (!Array.isArray(value)) return [];
  const records = value.filter(isSessionRecord);
  if (records.length < value.length) {
    console.warn("Skipped invalid session records:", value.length - records.length);
  }
  return records;
}

/** Sorted by `order`; a copy. */
export function byOrder(records: readonly SessionRecord[]): SessionRecord[] {
  return [...records].sort((a, b) => a.order - b.order);
}

/** The lists one after the other, each tab once: the first record of an id wins. */
export function joinSessionLists(...lists: readonly SessionRecord[][]): SessionRecord[] {
  const seen = new Set<string>();
  const joined: SessionRecord[] = [];
  for (const record of lists.flat()) {
    if (seen.has(record.id)) continue;
    seen.add(record.id);
    joined.push(record);
  }
  return joined;
}

/** Which window each saved tab comes back in when the main window starts. */
export interface SessionPlacement {
  main: SessionRecord[];
  overflow: SessionRecord[];
  /** Past what the windows may hold: kept in the file for a later start. */
  deferred: SessionRecord[];
}

/**
 * Six to the main window, the next six to the overflow window (unless it is open already and
 * keeps its own), the rest deferred: a restart never gives a window more than it may hold.
 */
export function placeSessionRecords(records: readonly SessionRecord[], overflowOpen: boolean): SessionPlacement {
  const main = records.slice(0, MAX_TABS_PER_WINDOW);
  const overflow = overflowOpen ? [] : records.slice(MAX_TABS_PER_WINDOW, MAX_TABS_TOTAL);
  return { main, overflow, deferred: records.slice(main.length + overflow.length) };
}
