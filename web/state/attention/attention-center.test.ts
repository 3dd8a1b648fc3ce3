import { afterEach, describe, expect, it, vi } from "vitest";
import { startAttentionCenter, type AttentionCenter, type WindowFocus } from "./attention-center";
import { closeMainWindow, createFixture, openMainWindow, startWindow, type TabManagerFixture } from "../tabs/tab-manager.fixture";
import type { TabManager } from "../tabs/tab-manager";

let fixture: TabManagerFixture | null = null;
let center: AttentionCenter | null = null;

afterEach(() => {
  center?.stop();
  center = null;
  if (fixture) closeMainWindow(fixture);
  fixture = null;
});

class FakeFocus implements WindowFocus {
  focused = true;
  private readonly listeners = new Set<() => void>();
  isFocused = () => this.focused;
  subscribe(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  set(focused: boolean) {
    this.focused = focused;
    for (const listener of this.listeners) listener();
  }
}

/** The main window with three tabs, the first one selected, and its attention center running. */
async function mainWindow(): Promise<{ manager: TabManager; focus: FakeFocus }> {
  const opened = await openMainWindow((f) => {
    f.bridge.answer("show_notification", () => null);
    f.bridge.answer("withdraw_notification", () => null);
  });
  fixture = opened.fixture;
  const manager = opened.manager;
  await manager.createTab();
  await manager.createTab();
  manager.selectTab(manager.tabs[0]!.id);
  const focus = new FakeFocus();
  center = startAttentionCenter(manager, focus);
  return { manager, focus };
}

/** The tab's program asks the user, as the state rules report it. */
function ask(manager: TabManager, position: number): string {
  const tab = manager.tabs[position - 1]!;
  tab.state = "waitingForPermission";
  manager.session(tab.id)!.notifyMeta();
  return tab.id;
}

describe("attention center", () => {
  it("notifies once about a background tab that asks, and a click on the notice brings that tab up", async () => {
    const { manager } = await mainWindow();
    const asking = ask(manager, 2);
    ask(manager, 2);
    expect(fixture!.bridge.callsOf("show_notification")).toEqual([
      { window: "main", tab: asking, title: "Terminal 2", body: "Needs permission" },
    ]);

    fixture!.bridge.emit("notification-clicked", { window: "main", tab: asking });
    expect(manager.activeTabId).toBe(asking);
    await vi.waitFor(() => expect(fixture!.bridge.focused).toContain("main"));
    expect(fixture!.bridge.callsOf("withdraw_notification")).toEqual([{ tab: asking }]);
  });

  it("ignores a click meant for another window or for a tab that has gone", async () => {
    const { manager } = await mainWindow();
    const before = manager.activeTabId;
    fixture!.bridge.emit("notification-clicked", { window: "overflow", tab: manager.tabs[1]!.id });
    fixture!.bridge.emit("notification-clicked", { window: "main", tab: "closed-long-ago" });
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.activeTabId).toBe(before);
    expect(fixture!.bridge.focused).toEqual([]);
  });

  it("moves to the next asking tab here, then to the overflow window's, then round again", async () => {
    const { manager } = await mainWindow();
    const second = ask(manager, 2);
    fixture!.bridge.emit("pimlet:window-tabs", {
      source: "overflow",
      tabs: [{ id: "o1", attention: false }, { id: "o2", attention: true }],
      activeTabId: "o1",
      focused: false,
    });
    center!.showNextTabNeedingAttention();
    expect(manager.activeTabId).toBe(second);

    fixture!.bridge.calls.length = 0;
    center!.showNextTabNeedingAttention();
    const shows = fixture!.bridge.calls.filter(
      (call) => call.cmd === "shell.events.emit" && call.args.event === "pimlet:show-tab",
    );
    expect(shows.map((call) => call.args.payload)).toEqual([{ window: "overflow", tab: "o2" }]);
  });

  it("walks on from this window's tab when the key comes here, though the other window's last word still claims the focus", async () => {
    vi.useFakeTimers();
    fixture = createFixture();
    fixture.bridge.answer("show_notification", () => null);
    fixture.bridge.answer("withdraw_notification", () => null);
    const manager = await startWindow(fixture, "overflow");
    ask(manager, 1);
    center = startAttentionCenter(manager, new FakeFocus());
    fixture.bridge.emit("pimlet:window-tabs", {
      source: "main",
      tabs: [{ id: "m1", attention: false }, { id: "m2", attention: true }],
      activeTabId: "m2",
      focused: true,
    });
    fixture.bridge.calls.length = 0;
    center.showNextTabNeedingAttention();
    const shows = fixture.bridge.calls.filter(
      (call) => call.cmd === "shell.events.emit" && call.args.event === "pimlet:show-tab",
    );
    expect(shows.map((call) => call.args.payload)).toEqual([{ window: "main", tab: "m2" }]);
  });

  it("tells the other window about its tabs when they change and answers a window that has just opened", async () => {
    const { manager, focus } = await mainWindow();
    const told = () =>
      fixture!.bridge.calls
        .filter((call) => call.cmd === "shell.events.emit" && call.args.event === "pimlet:window-tabs")
        .map((call) => call.args.payload as { tabs: Array<{ attention: boolean }>; focused: boolean });
    const before = told().length;
    manager.session(manager.tabs[0]!.id)!.notifyContent(); // output alone changes nothing the other window needs
    expect(told()).toHaveLength(before);

    ask(manager, 3);
    focus.set(false);
    const latest = told().at(-1)!;
    expect(latest.tabs.map((entry) => entry.attention)).toEqual([false, false, true]);
    expect(latest.focused).toBe(false);

    const count = told().length;
    fixture!.bridge.emit("pimlet:window-tabs", { source: "overflow", tabs: [], activeTabId: null, focused: true });
    expect(told()).toHaveLength(count + 1);
  });

  it("the overflow window brings up its own tab when the main window asks", async () => {
    const { manager } = await mainWindow();
    const third = manager.tabs[2]!.id;
    fixture!.bridge.emit("pimlet:show-tab", { window: "main", tab: third });
    expect(manager.activeTabId).toBe(third);
  });
});
