import { useCallback, useSyncExternalStore } from "react";
import type { TabManager } from "../../state/tab-manager";
import { needsAttention } from "../../state/tab-records";
import { useTabManager } from "../bindings/use-tabs";

/** The tabs, other than the active one, that wait for the user. */
export function attentionCount(manager: Pick<TabManager, "tabs" | "activeTabId">): number {
  return manager.tabs.filter((tab) => tab.id !== manager.activeTabId && needsAttention(tab.state)).length;
}

/**
 * Follows every tab's state and the active tab, but redraws the caller only when the count
 * itself moves.
 */
export function useAttentionCount(): number {
  const manager = useTabManager();
  const subscribe = useCallback((listener: () => void) => manager.subscribe(listener), [manager]);
  return useSyncExternalStore(subscribe, () => attentionCount(manager));
}
