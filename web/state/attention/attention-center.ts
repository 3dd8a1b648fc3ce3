// What turns a terminal window's tabs that need attention into something that reaches the user:
// desktop notifications, the click on one, and the move to the next such tab across both
// terminal windows. Each window runs one; they tell each other about their tabs.
import { showNotification, withdrawNotification } from "../../platform/commands";
import { emitToAllWindows, listenEvent, type TabAddress } from "../../platform/events";
import { focusWindow } from "../../platform/windows";
import { nextTabNeedingAttention, summarizeWindow, type WindowTabs } from "./attention-cycle";
import { AttentionNotices } from "./attention-notices";
import type { Tab } from "../tabs/tab-records";

/** Whether the page's window has the keyboard focus, with word when that changes. */
export interface WindowFocus {
  isFocused(): boolean;
  subscribe(listener: () => void): () => void;
}

/** The narrow part of the window's tab manager that attention needs. */
export interface AttentionSource {
  readonly windowId: WindowTabs["source"];
  readonly tabs: readonly Tab[];
  readonly activeTabId: string | null;
  getTab(id: string): Tab | undefined;
  selectTab(id: string): void;
  subscribe(listener: () => void): () => void;
}

export interface AttentionCenter {
  /** Brings the next tab that needs attention to the front, in whichever window holds it. */
  showNextTabNeedingAttention(): void;
  stop(): void;
}

export function startAttentionCenter(source: AttentionSource, focus: WindowFocus): AttentionCenter {
  const notices = new AttentionNotices(source.windowId, { show: showNotification, withdraw: withdrawNotification });
  let otherWindow: WindowTabs | null = null;
  let lastSent = "";

  const ownTabs = () => summarizeWindow(source.windowId, source.tabs, source.activeTabId, focus.isFocused());
  const tellOtherWindow = (always: boolean) => {
    const summary = ownTabs();
    const text = JSON.stringify(summary);
    if (text === lastSent && !always) return;
    lastSent = text;
    emitToAllWindows("pimlet:window-tabs", summary).catch(() => {});
  };
  const update = () => {
    notices.update({ tabs: source.tabs, activeTabId: source.activeTabId, focused: focus.isFocused() });
    tellOtherWindow(false);
  };
  const bringToFront = (address: TabAddress) => {
    if (address.window !== source.windowId || !source.getTab(address.tab)) return;
    focusWindow(source.windowId).catch((error: unknown) => console.warn("Focusing the window failed", error));
    source.selectTab(address.tab);
  };

  const stops = [
    source.subscribe(update),
    focus.subscribe(update),
    listenEvent("notification-clicked", bringToFront),
    listenEvent("pimlet:show-tab", bringToFront),
    listenEvent("pimlet:window-tabs", (summary) => {
      if (summary.source === source.windowId) return;
      // A window that has just opened has not heard of this one yet.
      const greeting = otherWindow === null;
      otherWindow = summary;
      if (greeting) tellOtherWindow(true);
    }),
    listenEvent("pimlet:tab-count", (payload) => {
      if (payload.source !== source.windowId && payload.count === 0) otherWindow = null;
    }),
  ];
  update();

  return {
    showNextTabNeedingAttention() {
      const own = ownTabs();
      // The key or the palette was used here. While this window has the focus, the other
      // window's last word that it has the focus is stale: its blur may still be on its way.
      const other = otherWindow !== null && own.focused ? { ...otherWindow, focused: false } : otherWindow;
      const windows = other === null ? [own] : [own, other];
      windows.sort((a, b) => (a.source === b.source ? 0 : a.source === "main" ? -1 : 1));
      const next = nextTabNeedingAttention(windows);
      if (next === null) return;
      const address = { window: next.window, tab: next.tabId };
      if (next.window === source.windowId) bringToFront(address);
      else emitToAllWindows("pimlet:show-tab", address).catch(() => {});
    },
    stop() {
      for (const stop of stops.splice(0)) stop();
    },
  };
}
