// "Next Tab Needing Attention": the tabs of both terminal windows in one ring, main window first,
// walked from the tab the user is looking at to the next one that needs attention.
import type { WindowTabsPayload } from "../../platform/events";
import { needsAttention, type Tab } from "../tabs/tab-records";

export type WindowTabs = WindowTabsPayload;

export interface TabPlace {
  window: WindowTabs["source"];
  tabId: string;
}

export function summarizeWindow(
  source: WindowTabs["source"],
  tabs: readonly Tab[],
  activeTabId: string | null,
  focused: boolean,
): WindowTabs {
  return { source, tabs: tabs.map((tab) => ({ id: tab.id, attention: needsAttention(tab.state) })), activeTabId, focused };
}

/**
 * The next tab after the one the user looks at (the focused window's active tab, else the main
 * window's) that needs attention, wrapping around; null when no other tab does.
 */
export function nextTabNeedingAttention(windows: readonly WindowTabs[]): TabPlace | null {
  const ring: Array<TabPlace & { attention: boolean }> = [];
  for (const window of windows) {
    for (const tab of window.tabs) ring.push({ window: window.source, tabId: tab.id, attention: tab.attention });
  }
  if (ring.length === 0) return null;
  const looking = windows.find((window) => window.focused) ?? windows.find((window) => window.source === "main");
  const start = looking
    ? ring.findIndex((place) => place.window === looking.source && place.tabId === looking.activeTabId)
    : -1;
  // From nowhere in particular every tab is a candidate; from a tab, every other one.
  const steps = start < 0 ? ring.length : ring.length - 1;
  for (let step = 1; step <= steps; step++) {
    const place = ring[(start + step) % ring.length]!;
    if (place.attention) return { window: place.window, tabId: place.tabId };
  }
  return null;
}
