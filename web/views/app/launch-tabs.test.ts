import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFixture, sessionRecord, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import { startOpeningLaunchTabs } from "./launch-tabs";

let fixture: TabManagerFixture;
let stop: () => void = () => {};

beforeEach(() => {
  vi.useFakeTimers();
  fixture = createFixture();
  fixture.bridge.seedStore("sessions.json", { tabs: [sessionRecord(0), sessionRecord(1)] });
});

afterEach(() => {
  stop();
  fixture.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("tabs asked for by a second launch", () => {
  it("are let through only once the saved tabs are back, so none races their restore", async () => {
    let finishRestore: () => void = () => {};
    const restored = new Promise<void>((resolve) => (finishRestore = resolve));
    stop = startOpeningLaunchTabs(fixture.manager, restored);
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.readyCount).toBe(0);
    finishRestore();
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.readyCount).toBe(1);
  });

  it("are let through even when the restore failed, so a launch still gets its tab", async () => {
    stop = startOpeningLaunchTabs(fixture.manager, Promise.reject(new Error("store unreadable")));
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.readyCount).toBe(1);
  });

  it("open after the restored tabs, in the directory asked for or else the home folder", async () => {
    stop = startOpeningLaunchTabs(fixture.manager, fixture.manager.init("main"));
    await vi.advanceTimersByTimeAsync(0);
    fixture.bridge.emit("open-tab", { cwd: "/tmp" });
    await vi.advanceTimersByTimeAsync(0);
    fixture.bridge.emit("open-tab", { cwd: null });
    await vi.advanceTimersByTimeAsync(0);
    const tabs = fixture.manager.tabs;
    expect(tabs.map((tab) => tab.cwd)).toEqual(["~/project-0", "~/project-1", "/tmp", "~"]);
    expect(fixture.bridge.callsOf("create_terminal_in").at(-1)).toEqual({ cwd: "/tmp" });
    expect(fixture.bridge.callsOf("create_terminal")).toHaveLength(1);
    expect(fixture.manager.activeTabId).toBe(tabs[3]!.id);
  });

  it("are no longer heard once unsubscribed", async () => {
    stop = startOpeningLaunchTabs(fixture.manager, fixture.manager.init("main"));
    await vi.advanceTimersByTimeAsync(0);
    stop();
    fixture.bridge.emit("open-tab", { cwd: "/tmp" });
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.manager.tabs).toHaveLength(2);
  });
});
