// Keeps each worktree tab's change count current: read when the tab opens and whenever it goes
// from working to idle or done, and at most every 3 s while it works. Reads happen on the native
// side's service workers, never in the page's way.
import { worktreeStatus, type WorktreeStatus } from "../../platform/commands";
import type { TabManager } from "../tabs/tab-manager";
import { isBusy, type Tab } from "../tabs/tab-records";
import type { TimerHandle } from "../shared/scheduler";
import { summarizeWorktree } from "./worktree-summary";

export const WORKTREE_REFRESH_MS = 3000;

interface Watched {
  busy: boolean;
  lastRead: number;
  reading: boolean;
  /** A read asked for while one was under way. */
  again: boolean;
  timer: TimerHandle | null;
}

export function startWorktreeWatch(
  manager: TabManager,
  readStatus: (path: string) => Promise<WorktreeStatus> = worktreeStatus,
): () => void {
  const scheduler = manager.scheduler;
  const watched = new Map<string, Watched>();

  const read = (tab: Tab, entry: Watched) => {
    if (entry.reading) {
      entry.again = true;
      return;
    }
    entry.reading = true;
    entry.lastRead = scheduler.now();
    readStatus(tab.worktree!.path)
      .then((status) => {
        tab.worktreeChanges = summarizeWorktree(status);
      })
      .catch(() => {
        tab.worktreeChanges = null;
      })
      .finally(() => {
        entry.reading = false;
        manager.session(tab.id)?.notifyMeta();
        if (entry.again) {
          entry.again = false;
          read(tab, entry);
        }
      });
  };

  const follow = () => {
    const seen = new Set<string>();
    for (const tab of manager.tabs) {
      if (!tab.worktree) continue;
      seen.add(tab.id);
      const busy = isBusy(tab.state);
      let entry = watched.get(tab.id);
      if (!entry) {
        entry = { busy, lastRead: 0, reading: false, again: false, timer: null };
        watched.set(tab.id, entry);
        read(tab, entry);
        continue;
      }
      const settled = entry.busy && !busy;
      entry.busy = busy;
      if (settled) {
        read(tab, entry);
      } else if (busy && entry.timer === null) {
        const current = entry;
        const wait = Math.max(0, current.lastRead + WORKTREE_REFRESH_MS - scheduler.now());
        current.timer = scheduler.setTimeout(() => {
          current.timer = null;
          const still = manager.getTab(tab.id);
          if (still && isBusy(still.state)) read(still, current);
        }, wait);
      }
    }
    for (const [id, entry] of watched) {
      if (seen.has(id)) continue;
      if (entry.timer !== null) scheduler.clearTimeout(entry.timer);
      watched.delete(id);
    }
  };

  const unsubscribe = manager.subscribe(follow);
  follow();
  return () => {
    unsubscribe();
    for (const entry of watched.values()) if (entry.timer !== null) scheduler.clearTimeout(entry.timer);
    watched.clear();
  };
}
