import { useCallback, useSyncExternalStore } from "react";
import { attentionCount } from "../../state/tabs/tab-records";
import { useTabManager } from "../bindings/use-tabs";

/**
 * Follows every tab's state and the active tab, but redraws the caller only when the count
 * itself moves.
 */
export function useAttentionCount(): number {
  const manager = useTabManager();
  const subscribe = useCallback((listener: () => void) => manager.subscribe(listener), [manager]);
  return useSyncExternalStore(subscribe, () => attentionCount(manager.tabs, manager.activeTabId));
}
