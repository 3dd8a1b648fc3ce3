// Keeps the launcher badge at the number of background tabs that wait for the user. The badge
// trails the tabs by at most two seconds and is set at most once every two seconds, however
// busy the output is.
import { setDockBadge } from "../../platform/commands";
import type { TabManager } from "../../state/tabs/tab-manager";
import { attentionCount } from "../../state/tabs/tab-records";

export const DOCK_BADGE_THROTTLE_MS = 2000;

/** Starts following the manager; returns the function that stops it. */
export function startDockBadgeUpdater(manager: TabManager): () => void {
  const scheduler = manager.scheduler;
  let pending: unknown = null;
  const unsubscribe = manager.subscribe(() => {
    if (pending !== null) return;
    pending = scheduler.setTimeout(() => {
      pending = null;
      setDockBadge(attentionCount(manager.tabs, manager.activeTabId)).catch(() => {
        // The next change tries again.
      });
    }, DOCK_BADGE_THROTTLE_MS);
  });
  return () => {
    unsubscribe();
    if (pending !== null) scheduler.clearTimeout(pending);
    pending = null;
  };
}
