import { afterEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import { runMenuAction, type MenuHandlers } from "./menu-actions";
import { messageText } from "../../state/tabs/tab-records";
import { enqueuePrompt } from "../../state/tabs/prompt-queue";
import { handleOutput, sendCommand } from "../../state/transcript/output-pipeline";

let fixture: TabManagerFixture | null = null;

afterEach(() => {
  if (fixture) closeMainWindow(fixture);
  fixture = null;
});

async function windowWithTabs(count: number): Promise<TabManager> {
  const opened = await openMainWindow();
  fixture = opened.fixture;
  for (let index = 1; index < count; index++) await opened.manager.createTab();
  return opened.manager;
}

function handlers(): MenuHandlers & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    toggleSidebar: () => calls.push("sidebar"),
    openSettings: () => calls.push("settings"),
    showNextTabNeedingAttention: () => calls.push("next attention"),
  };
}

describe("menu actions", () => {
  it.each([
    // tabs, active position (1-based), menu id, position selected afterwards
    [3, 3, "next_tab", 1],
    [3, 1, "prev_tab", 3],
    [3, 2, "next_tab", 3],
    [1, 1, "next_tab", 1],
    [1, 1, "prev_tab", 1],
    [3, 1, "tab_3", 3],
    [6, 2, "tab_7", 2],
    [3, 2, "tab_x", 2],
    [3, 2, "tab_", 2],
    [3, 2, "tab_0", 2],
    [3, 2, "unknown_item", 2],
  ])("with %i tabs and tab %i active, %s leaves tab %i selected", async (count, active, id, expected) => {
    const manager = await windowWithTabs(count);
    manager.selectTab(manager.tabs[active - 1]!.id);
    runMenuAction(manager, id, handlers());
    expect(manager.activeTabId).toBe(manager.tabs[expected - 1]!.id);
  });

  it("clear empties the active transcript at once and writes nothing to its terminal", async () => {
    const manager = await windowWithTabs(2);
    const tab = manager.activeTab!;
    const before = manager.getTabVersion(tab.id);
    const writes = fixture!.bridge.callsOf("write_terminal").length;
    runMenuAction(manager, "clear", handlers());
    expect(tab.messages).toEqual([]);
    expect(manager.getTabVersion(tab.id)).toBeGreaterThan(before);
    expect(fixture!.bridge.callsOf("write_terminal")).toHaveLength(writes);
    expect(fixture!.bridge.callsOf("close_terminal")).toHaveLength(0);
  });

  it("clear during a command's output still lets the tab go idle and drain its queue", async () => {
    const manager = await windowWithTabs(1);
    const tab = manager.activeTab!;
    await sendCommand(manager.session(tab.id)!, "make");
    handleOutput(manager.session(tab.id)!, "make\r\nbuilding...\r\n");
    vi.advanceTimersByTime(50);
    enqueuePrompt(manager.session(tab.id)!, "make test");
    runMenuAction(manager, "clear", handlers());
    vi.advanceTimersByTime(2000);
    expect(tab.state).not.toBe("idle"); // the queued prompt went out and keeps it busy
    await vi.waitFor(() =>
      expect(fixture!.bridge.callsOf("write_terminal").map((call) => call.data)).toEqual(["make\n", "make test\n"]),
    );
    expect(tab.messages.map(messageText)).toEqual(["make test"]);
  });

  it("new_tab opens a tab and close_tab closes the active one", async () => {
    const manager = await windowWithTabs(1);
    runMenuAction(manager, "new_tab", handlers());
    await vi.waitFor(() => expect(manager.tabs).toHaveLength(2));
    const closing = manager.activeTabId;
    runMenuAction(manager, "close_tab", handlers());
    await vi.waitFor(() => expect(manager.tabs.map((tab) => tab.id)).not.toContain(closing));
  });

  it("hands the sidebar, preferences and next-attention items to the window", async () => {
    const manager = await windowWithTabs(1);
    const window = handlers();
    runMenuAction(manager, "toggle_sidebar", window);
    runMenuAction(manager, "prefs", window);
    runMenuAction(manager, "next_attention", window);
    expect(window.calls).toEqual(["sidebar", "settings", "next attention"]);
  });
});
