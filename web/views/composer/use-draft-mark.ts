import { useEffect } from "react";
import type { TabManager } from "../../state/tabs/tab-manager";

/** Tells the tab whether its composer holds unsent text (never the text), for the question before a quit. */
export function useDraftMark(manager: Pick<TabManager, "getTab">, tabId: string, draft: string): void {
  useEffect(() => {
    const tab = manager.getTab(tabId);
    if (tab) tab.unsentDraft = draft.trim() !== "";
  }, [manager, tabId, draft]);
}
