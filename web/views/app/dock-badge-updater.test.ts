import { afterEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import { startDockBadgeUpdater } from "./dock-badge-updater";

let fixture: TabManagerFixture | null = null;

afterEach(() => {
  if (fixture) closeMainWindow(fixture);
  fixture = null;
});

describe("dock badge updater", () => {
  it("sets the badge once, two seconds after the first of a burst of changes, counting background tabs only", async () => {
    const opened = await openMainWindow((f) => f.bridge.answer("set_dock_badge", () => null));
    fixture = opened.fixture;
    const { manager } = opened;
    await manager.createTab();
    await manager.createTab();
    const [first, second, third] = manager.tabs;
    manager.selectTab(first!.id);
    const stop = startDockBadgeUpdater(manager);

    // Five changes within a second: the active tab's state never counts.
    first!.state = "done";
    manager.session(first!.id)!.notifyMeta();
    vi.advanceTimersByTime(200);
    second!.state = "waiting";
    manager.session(second!.id)!.notifyMeta();
    vi.advanceTimersByTime(200);
    third!.state = "working";
    manager.session(third!.id)!.notifyMeta();
    vi.advanceTimersByTime(200);
    third!.state = "error";
    manager.session(third!.id)!.notifyMeta();
    manager.session(third!.id)!.notifyContent();

    vi.advanceTimersByTime(1399);
    expect(fixture.bridge.callsOf("set_dock_badge")).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(fixture.bridge.callsOf("set_dock_badge")).toEqual([{ count: 2 }]);

    vi.advanceTimersByTime(10_000);
    expect(fixture.bridge.callsOf("set_dock_badge")).toHaveLength(1);
    stop();
  });

  it.each([
    ["waiting", 1],
    ["waitingForPermission", 1],
    ["error", 1],
    ["done", 1],
    ["working", 0],
    ["thinking", 0],
    ["toolRunning", 0],
    ["idle", 0],
  ] as const)("counts a background tab in %s as %i", async (state, count) => {
    const opened = await openMainWindow((f) => f.bridge.answer("set_dock_badge", () => null));
    fixture = opened.fixture;
    const { manager } = opened;
    const background = (await manager.createTab())!;
    manager.selectTab(opened.tab.id);
    const stop = startDockBadgeUpdater(manager);
    background.state = state;
    manager.session(background.id)!.notifyMeta();
    vi.advanceTimersByTime(2000);
    expect(fixture.bridge.callsOf("set_dock_badge")).toEqual([{ count }]);
    stop();
  });

  it("keeps scheduling after a failed call", async () => {
    const opened = await openMainWindow((f) =>
      f.bridge.answer("set_dock_badge", () => {
        throw new Error("no launcher");
      }),
    );
    fixture = opened.fixture;
    const stop = startDockBadgeUpdater(opened.manager);
    opened.manager.session(opened.tab.id)!.notifyMeta();
    await vi.advanceTimersByTimeAsync(2000);
    opened.manager.session(opened.tab.id)!.notifyMeta();
    await vi.advanceTimersByTimeAsync(2000);
    expect(fixture.bridge.callsOf("set_dock_badge")).toHaveLength(2);
    stop();
  });
});
