// The tab manager seen from a view: each hook redraws its component only when the part of the
// state it reads has moved, judged by the manager's version counters.
import { useCallback, useSyncExternalStore } from "react";
import type { Tab } from "../../state/tabs/tab-records";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { TabSession } from "../../state/tabs/tab-session";
import { useStores } from "./stores-context";

export function useTabManager(): TabManager {
  return useStores().tabManager;
}

/**
 * The tab's session, for a view that acts on the tab; undefined once the tab is closed. A tab
 * keeps its session while it lives, and a closed session takes nothing, so handlers may hold it.
 */
export function useTabSession(tabId: string): TabSession | undefined {
  return useTabManager().session(tabId);
}

function useManagerValue<T>(read: (manager: TabManager) => T): T {
  const manager = useTabManager();
  const subscribe = useCallback((listener: () => void) => manager.subscribe(listener), [manager]);
  return useSyncExternalStore(subscribe, () => read(manager));
}

/** The window's tabs in order; a new array only after a list change. */
export function useTabList(): readonly Tab[] {
  return useManagerValue((manager) => manager.getTabListSnapshot());
}

export function useActiveTabId(): string | null {
  return useManagerValue((manager) => manager.activeTabId);
}

/** Moves on every selection, of another tab or of the same one again, and when tabs come or go. */
export function useSelectionVersion(): number {
  return useManagerValue((manager) => manager._activeIdVersion);
}

export function useCanCreateTab(): boolean {
  return useManagerValue((manager) => manager.canCreateTab);
}

/** How many tabs the other terminal window last said it holds. */
export function useOtherWindowTabCount(): number {
  return useManagerValue((manager) => manager.handover.otherWindowTabCount);
}

/** The line the window shows for a moment after refusing a request, or null. */
export function useWindowNotice(): string | null {
  const notice = useTabManager().notice;
  const subscribe = useCallback((listener: () => void) => notice.subscribe(listener), [notice]);
  return useSyncExternalStore(subscribe, () => notice.text);
}

/** The tab record; redraws on its name, colour, emoji, state, directory or branch changing. */
export function useTabMeta(tabId: string): Tab | undefined {
  const manager = useTabManager();
  // A closed tab's counters are forgotten (back to 0), so its disappearance is part of the snapshot.
  useManagerValue((current) => (current.getTab(tabId) ? current.getTabMetaVersion(tabId) : -1));
  return manager.getTab(tabId);
}

/** The tab record; redraws also when its messages, attachments or queue change. */
export function useTabContent(tabId: string): Tab | undefined {
  const manager = useTabManager();
  useManagerValue((current) => (current.getTab(tabId) ? current.getTabVersion(tabId) : -1));
  return manager.getTab(tabId);
}

/** The tab's content version itself, for effects that must run after its transcript changed. */
export function useTabVersion(tabId: string | null): number {
  return useManagerValue((manager) => (tabId === null ? 0 : manager.getTabVersion(tabId)));
}
