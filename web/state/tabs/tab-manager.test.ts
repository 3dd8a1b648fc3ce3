import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFixture, sessionRecord, startWindow, type TabManagerFixture } from "./tab-manager.fixture";
import { BRAND_COLORS } from "../theme/brand-colors";
import { TabManager } from "./tab-manager";
import { OTHER_WINDOW_ANSWER_MS } from "./window-handover";
import { WINDOW_NOTICE_MS } from "../attention/window-notice";
import { messageText } from "./tab-records";
import { enqueuePrompt } from "./prompt-queue";
import { MARK, prompt } from "../transcript/screen-session.fixture";
import { sendCommand } from "../transcript/output-pipeline";

let fixture: TabManagerFixture;

beforeEach(() => {
  vi.useFakeTimers();
  fixture = createFixture();
});

afterEach(() => {
  fixture.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function tabCountBroadcasts(): unknown[] {
  return fixture.bridge
    .callsOf("shell.events.emit")
    .filter((args) => args.event === "pimlet:tab-count")
    .map((args) => args.payload);
}

describe("starting the main window", () => {
  it("opens one new tab when nothing was saved", async () => {
    const manager = await startWindow(fixture, "main");
    expect(manager.tabs).toHaveLength(1);
    const tab = manager.tabs[0]!;
    expect(tab).toMatchObject({ ptyId: "pty-1", name: "Terminal 1", color: "#F995C1", cwd: "~", state: "idle" });
    expect(tab.messages.map(messageText)).toEqual(["Session started"]);
    expect(manager.activeTabId).toBe(tab.id);
    expect(tabCountBroadcasts().at(-1)).toEqual({ source: "main", count: 1 });
    expect(fixture.bridge.storeValue("sessions.json", "version")).toBe(1);
  });

  it("restores saved tabs by their order, not by their place in the list", async () => {
    const saved = [sessionRecord(2), sessionRecord(0), sessionRecord(1)];
    const manager = await startWindow(fixture, "main", { tabs: saved, activeTabId: "tab-1" });
    expect(manager.tabs.map((tab) => tab.id)).toEqual(["tab-0", "tab-1", "tab-2"]);
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([
      { cwd: "~/project-0" },
      { cwd: "~/project-1" },
      { cwd: "~/project-2" },
    ]);
    expect(manager.tabs[0]!.messages[0]!.text).toBe("Restored at ~/project-0");
    expect(manager.activeTabId).toBe("tab-1");
    expect(fixture.overflowOpens).toBe(0);
  });

  it("hands tabs beyond the sixth to the overflow window, saved before that window opens", async () => {
    const saved = [7, 6, 5, 4, 3, 2, 1, 0].map((order) => sessionRecord(order));
    let savedAtOpen: unknown = null;
    const manager = new TabManager({
      openOverflowWindow: async () => {
        savedAtOpen = fixture.bridge.savedFile("sessions.json")?.overflowTabs;
      },
    });
    fixture.manager.dispose();
    fixture.manager = manager;
    await startWindow(fixture, "main", { tabs: saved, activeTabId: "tab-7" });
    expect(manager.tabs.map((tab) => tab.id)).toEqual(["tab-0", "tab-1", "tab-2", "tab-3", "tab-4", "tab-5"]);
    expect(savedAtOpen).toEqual([sessionRecord(6), sessionRecord(7)]);
    // The saved active tab went to the overflow window, so the first tab here is active.
    expect(manager.activeTabId).toBe("tab-0");
  });

  it("skips a tab whose shell cannot start, and opens a new tab when none could be restored", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fixture.bridge.answer("create_terminal_in", () => {
      throw new Error("No such file or directory (os error 2)");
    });
    fixture.bridge.answer("create_terminal", () => "pty-new");
    const manager = await startWindow(fixture, "main", { tabs: [sessionRecord(0)] });
    expect(warn).toHaveBeenCalledWith("Failed to restore tab tab-0:", expect.anything());
    expect(manager.tabs.map((tab) => tab.ptyId)).toEqual(["pty-new"]);
  });

  it("announces the restored tabs once, after the last restore", async () => {
    fixture.bridge.seedStore("sessions.json", { tabs: [sessionRecord(0), sessionRecord(1)] });
    const calls: number[] = [];
    fixture.manager.subscribe(() => calls.push(fixture.manager.tabs.length));
    await fixture.manager.init("main");
    expect(calls).toEqual([2]);
    expect(fixture.manager._listVersion).toBe(1);
    expect(fixture.manager._activeIdVersion).toBe(1);
  });

  it("runs only once, even when called again before the first run ends", async () => {
    await Promise.all([fixture.manager.init("main"), fixture.manager.init("overflow")]);
    expect(fixture.manager.windowId).toBe("main");
    expect(fixture.manager.tabs).toHaveLength(1);
  });
});

describe("starting the overflow window", () => {
  it("restores every handed-over tab in stored order and saves them as its own at once", async () => {
    const handedOver = [sessionRecord(6), sessionRecord(7)];
    const manager = await startWindow(fixture, "overflow", { overflowTabs: handedOver });
    expect(manager.tabs.map((tab) => tab.id)).toEqual(["tab-6", "tab-7"]);
    expect(manager.activeTabId).toBe("tab-6");
    expect(fixture.bridge.savedFile("sessions.json")?.overflowTabs).toEqual([
      { ...sessionRecord(6), order: 0, ptyId: "pty-1" },
      { ...sessionRecord(7), order: 1, ptyId: "pty-2" },
    ]);
    expect(tabCountBroadcasts()).toEqual([
      { source: "overflow", count: 0, hello: true },
      { source: "overflow", count: 2 },
    ]);
  });

  // Guards the overflow window's first tab named "Terminal 1": it opens after the main
  // window's last count went out, so it asks for it before naming the tab.
  it("opens one unnamed tab when nothing was handed over, numbered after the main window's tabs", async () => {
    fixture.mainWindowTabs = 6;
    const manager = await startWindow(fixture, "overflow");
    expect(manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 7"]);
    expect(manager.totalTabCount).toBe(7);
  });

  it("names its tab without the main window's count when none comes in time", async () => {
    fixture.bridge.windowLabel = "overflow";
    const started = fixture.manager.init("overflow");
    await vi.advanceTimersByTimeAsync(OTHER_WINDOW_ANSWER_MS);
    await started;
    expect(fixture.manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 1"]);
  });
});

describe("creating tabs", () => {
  it("starts the shell in the directory asked for, and shows that directory", async () => {
    const manager = await startWindow(fixture, "main");
    const tab = await manager.createTab(undefined, "/tmp");
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([{ cwd: "/tmp" }]);
    expect(tab).toMatchObject({ cwd: "/tmp", name: "Terminal 2" });
    expect(manager.activeTabId).toBe(tab!.id);
  });


  // Guards the pane's pill saying "shell" (or one shell's name for all) while nothing runs.
  it("learns each shell's own name from the native side's listing", async () => {
    const shells = new Map<string, string>();
    fixture.bridge.answer("list_terminals", () =>
      [...fixture.live.keys()].map((id) => ({ id, cwd: null, shell: shells.get(id) ?? "bash" })),
    );
    const manager = await startWindow(fixture, "main");
    shells.set("pty-2", "fish");
    const tab = await manager.createTab();
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.tabs.map((each) => each.shellName)).toEqual(["bash", "fish"]);
    expect(tab!.shellName).toBe("fish");
  });

  it("names a tab after the tabs of both windows and reuses a freed number", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.createTab();
    expect(manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 1", "Terminal 2"]);
    await manager.closeTab(manager.tabs[0]!.id);
    await manager.createTab();
    expect(manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 2", "Terminal 2"]);
    fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 3 });
    expect((await manager.createTab())!.name).toBe("Terminal 6");
  });

  it("takes the given name and its emoji", async () => {
    const manager = await startWindow(fixture, "main");
    const tab = await manager.createTab("Deploy prod");
    expect(tab).toMatchObject({ name: "Deploy prod", emoji: "🚀", emojiLocked: false });
    expect(manager.activeTabId).toBe(tab!.id);
  });

  it("continues the colour rotation after the number of restored tabs", async () => {
    const saved = [0, 1, 2].map((order) => sessionRecord(order, { color: "#3D3549" }));
    const manager = await startWindow(fixture, "main", { tabs: saved });
    expect((await manager.createTab())!.color).toBe("#86E0B8");
  });

  it("gives the eleventh new tab after a fresh start the first colour again", async () => {
    const manager = await startWindow(fixture, "main");
    const colors = [manager.tabs[0]!.color];
    for (let created = 2; created <= 11; created++) {
      const tab = await manager.createTab();
      colors.push(tab!.color);
      await manager.closeTab(manager.tabs[0]!.id);
    }
    expect(colors.slice(0, 10)).toEqual([...BRAND_COLORS]);
    expect(colors[10]).toBe("#F995C1");
  });

  it("changes nothing when the shell cannot start, not even the colour rotation", async () => {
    const manager = await startWindow(fixture, "main");
    fixture.bridge.answer("create_terminal", () => {
      throw new Error("out of ptys");
    });
    await expect(manager.createTab()).rejects.toThrow("out of ptys");
    expect(manager.tabs).toHaveLength(1);
    fixture.bridge.answer("create_terminal", () => "pty-9");
    expect((await manager.createTab())!.color).toBe(BRAND_COLORS[1]);
  });

  it("announces a new tab to the list, the active tab and the other window", async () => {
    const manager = await startWindow(fixture, "main");
    const snapshot = manager.getTabListSnapshot();
    expect(manager.getTabListSnapshot()).toBe(snapshot);
    await manager.createTab();
    expect(manager.getTabListSnapshot()).not.toBe(snapshot);
    expect(manager.getTabListSnapshot()).toEqual(manager.tabs);
    expect(tabCountBroadcasts().at(-1)).toEqual({ source: "main", count: 2 });
  });
});

describe("the tab caps", () => {
  async function fullMainWindow(): Promise<TabManager> {
    const manager = await startWindow(fixture, "main");
    for (let count = 1; count < 6; count++) await manager.createTab();
    return manager;
  }

  // Guards a "+" that said "Maximum 12 terminals" at six while the menu still opened a seventh.
  it("opens the overflow window when a full window asks for a tab and it is closed", async () => {
    const manager = await fullMainWindow();
    expect(manager.canCreateTab).toBe(true);
    expect(await manager.createTab("named")).toBeNull();
    expect(manager.tabs).toHaveLength(6);
    expect(fixture.overflowOpens).toBe(1);
    expect(fixture.bridge.callsOf("shell.events.emit").some((args) => args.event === "pimlet:create-tab")).toBe(false);
  });

  it("passes the directory of a requested tab on to an open overflow window", async () => {
    const manager = await fullMainWindow();
    fixture.bridge.windows.set("overflow", { label: "overflow", url: "", title: "", width: 1, height: 1 });
    await manager.createTab(undefined, "/srv/logs");
    expect(fixture.bridge.callsOf("shell.events.emit").at(-1)).toEqual({
      event: "pimlet:create-tab",
      payload: { cwd: "/srv/logs" },
    });
  });

  it("starts a tab the overflow window is asked for in the directory the request names", async () => {
    const manager = await startWindow(fixture, "overflow");
    fixture.bridge.emit("pimlet:create-tab", { cwd: "/srv/logs" });
    await vi.waitFor(() => expect(manager.tabs.map((tab) => tab.cwd)).toContain("/srv/logs"));
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([{ cwd: "/srv/logs" }]);
  });

  it("passes the name to an open overflow window, focused first", async () => {
    const manager = await fullMainWindow();
    fixture.bridge.windows.set("overflow", { label: "overflow", url: "", title: "", width: 1, height: 1 });
    await manager.createTab("logs");
    expect(fixture.bridge.focused).toEqual(["overflow"]);
    expect(fixture.bridge.callsOf("shell.events.emit").at(-1)).toEqual({
      event: "pimlet:create-tab",
      payload: { name: "logs" },
    });
    expect(fixture.overflowOpens).toBe(0);
  });

  it("refuses a tab when the two windows hold twelve", async () => {
    const manager = await fullMainWindow();
    fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 6 });
    const callsBefore = fixture.bridge.calls.length;
    expect(manager.canCreateTab).toBe(false);
    expect(await manager.createTab()).toBeNull();
    expect(fixture.bridge.calls.length).toBe(callsBefore);
    expect(fixture.overflowOpens).toBe(0);
    expect(manager.notice.text).toBe("Maximum 12 terminals");
    await vi.advanceTimersByTimeAsync(WINDOW_NOTICE_MS);
    expect(manager.notice.text).toBeNull();
  });

  it("refuses at twelve in a window that has room, and in the overflow window too", async () => {
    for (const windowId of ["main", "overflow"] as const) {
      fixture.dispose();
      fixture = createFixture();
      const manager = await startWindow(fixture, windowId);
      fixture.bridge.emit("pimlet:tab-count", { source: windowId === "main" ? "overflow" : "main", count: 11 });
      expect(manager.canCreateTab).toBe(false);
      expect(await manager.createTab()).toBeNull();
      expect(manager.tabs).toHaveLength(1);
      expect(manager.notice.text).toBe("Maximum 12 terminals");
    }
  });

  it("sends a full overflow window's request to the main window while that has room", async () => {
    const overflow = await startWindow(fixture, "overflow");
    fixture.bridge.windows.set("main", { label: "main", url: "", title: "", width: 1, height: 1 });
    for (let count = 1; count < 6; count++) await overflow.createTab();
    fixture.bridge.emit("pimlet:tab-count", { source: "main", count: 3 });
    expect(overflow.canCreateTab).toBe(true);
    expect(await overflow.createTab(undefined, "/srv")).toBeNull();
    expect(overflow.tabs).toHaveLength(6);
    expect(fixture.bridge.focused.at(-1)).toBe("main");
    expect(fixture.bridge.callsOf("shell.events.emit").at(-1)).toEqual({
      event: "pimlet:create-tab",
      payload: { window: "main", cwd: "/srv" },
    });
  });

  it("lets the overflow window create a requested tab only while it has room", async () => {
    const manager = await startWindow(fixture, "overflow");
    fixture.bridge.emit("pimlet:create-tab", { name: "worker" });
    await vi.waitFor(() => expect(manager.tabs.map((tab) => tab.name)).toContain("worker"));
    for (let count = manager.tabs.length; count < 6; count++) await manager.createTab();
    fixture.bridge.emit("pimlet:create-tab", {});
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.tabs).toHaveLength(6);
  });

  // Guards a window filled past six by requests that arrived while the first shells started.
  it("keeps a window at six when requests for tabs overlap", async () => {
    const overflow = await startWindow(fixture, "overflow");
    for (let request = 0; request < 7; request++) fixture.bridge.emit("pimlet:create-tab", {});
    await vi.advanceTimersByTimeAsync(0);
    expect(overflow.tabs).toHaveLength(6);

    fixture.dispose();
    fixture = createFixture();
    const main = await startWindow(fixture, "main");
    for (let count = 1; count < 5; count++) await main.createTab();
    const both = await Promise.all([main.createTab(), main.createTab()]);
    expect(both.filter((tab) => tab !== null)).toHaveLength(1);
    expect(main.tabs).toHaveLength(6);
    expect(fixture.overflowOpens).toBe(1);
  });

  it("lets each window take only the requests addressed to it", async () => {
    const manager = await startWindow(fixture, "main");
    fixture.bridge.emit("pimlet:create-tab", { name: "for the overflow window" });
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.tabs).toHaveLength(1);
    fixture.bridge.emit("pimlet:create-tab", { window: "main", name: "for the main window" });
    await vi.waitFor(() => expect(manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 1", "for the main window"]));
  });
});

describe("the other window's tab count", () => {
  it("is kept from the other window's broadcast and announced without version changes", async () => {
    const manager = await startWindow(fixture, "main");
    const versions = [manager._listVersion, manager._activeIdVersion];
    const listener = vi.fn();
    manager.subscribe(listener);
    fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 4 });
    expect(manager.totalTabCount).toBe(5);
    expect(listener).toHaveBeenCalledTimes(1);
    expect([manager._listVersion, manager._activeIdVersion]).toEqual(versions);
  });

  it("answers a window that has just started, and only that one, with its own count", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.createTab();
    const before = tabCountBroadcasts().length;
    fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 0, hello: true });
    fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 1 });
    await vi.advanceTimersByTimeAsync(0);
    expect(tabCountBroadcasts().slice(before)).toEqual([{ source: "main", count: 2 }]);
  });

  it("ignores the window's own broadcast", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.createTab();
    expect(tabCountBroadcasts().at(-1)).toEqual({ source: "main", count: 2 });
    expect(manager.handover.otherWindowTabCount).toBe(0);
  });
});

describe("closing tabs", () => {
  it("makes the last tab active when the active tab closes, not its neighbour", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.createTab();
    await manager.createTab();
    const [first, second, third] = manager.tabs;
    manager.selectTab(first!.id);
    await manager.closeTab(first!.id);
    expect(fixture.bridge.callsOf("close_terminal")).toEqual([{ id: first!.ptyId }]);
    expect(manager.activeTabId).toBe(third!.id);
    expect(manager.tabs).toEqual([second, third]);
    expect(manager.getTabVersion(first!.id)).toBe(0);
  });

  // Guards a closed tab whose program kept being watched (its terminal asked how it reads and
  // who is in front), or whose late output, exit and timers still changed it or woke the views.
  it("leaves nothing of a closed tab behind, and nothing of its work runs on afterwards", async () => {
    const manager = await startWindow(fixture, "main");
    const kept = (await manager.createTab())!;
    const closing = manager.tabs[0]!;
    const session = manager.session(closing.id)!;
    const pty = closing.ptyId;
    const output = (data: string) => fixture.bridge.emit("pty-output", { id: pty, data, bytes: data.length });
    fixture.bridge.foregroundProcesses.set(pty, { pid: 7, name: "claude", command_line: "claude", reading_terminal: false });
    output(prompt());
    await vi.advanceTimersByTimeAsync(50);
    await sendCommand(session, "claude");
    output("claude\r\n" + MARK.outputStart + "thinking\r\n");
    await vi.advanceTimersByTimeAsync(600);
    const polls = ["get_terminal_input", "get_foreground_process"];
    expect(polls.map((cmd) => fixture.bridge.callsOf(cmd).length).every((count) => count > 0)).toBe(true);
    enqueuePrompt(session, "next");

    await manager.closeTab(closing.id);
    const callsAtClose = fixture.bridge.calls.length;
    const messagesAtClose = closing.messages.length;
    const listener = vi.fn();
    manager.subscribe(listener);
    // The command's end would send the queued prompt, were the tab still there.
    output("done\r\n" + prompt(0));
    fixture.bridge.emit("pty-exit", { id: pty, exitCode: 0 });
    await vi.advanceTimersByTimeAsync(5000);

    expect(session.closed).toBe(true);
    expect(manager.session(closing.id)).toBeUndefined();
    expect(manager.getTab(closing.id)).toBeUndefined();
    expect(manager.tabs).toEqual([kept]);
    expect(manager.getTabListSnapshot()).toEqual([kept]);
    expect(manager.getTabVersion(closing.id)).toBe(0);
    const ofClosed = fixture.bridge.calls.slice(callsAtClose).filter((call) => call.args.id === pty);
    expect(ofClosed).toEqual([]);
    expect(listener).not.toHaveBeenCalled();
    expect(closing).toMatchObject({ state: "working", terminalExited: false, queue: [expect.objectContaining({ text: "next" })] });
    expect(closing.messages).toHaveLength(messagesAtClose);
  });

  it("keeps the tab when its shell cannot be closed", async () => {
    const manager = await startWindow(fixture, "main");
    fixture.bridge.answer("close_terminal", () => {
      throw new Error("poisoned lock: another task failed inside");
    });
    await expect(manager.closeTab(manager.tabs[0]!.id)).rejects.toThrow("poisoned lock");
    expect(manager.tabs).toHaveLength(1);
  });

  it("replaces the last tab of the main window with a new one", async () => {
    const manager = await startWindow(fixture, "main");
    const only = manager.tabs[0]!;
    await manager.closeTab(only.id);
    expect(manager.tabs).toHaveLength(1);
    expect(manager.tabs[0]!.id).not.toBe(only.id);
    expect(manager.activeTabId).toBe(manager.tabs[0]!.id);
  });

  it("closes the overflow window with its last tab and empties the hand-over first", async () => {
    const manager = await startWindow(fixture, "overflow", { overflowTabs: [sessionRecord(6)] });
    manager.sessionFile.persist();
    await manager.closeTab("tab-6");
    expect(fixture.bridge.savedFile("sessions.json")?.overflowTabs).toEqual([]);
    expect(fixture.bridge.closeCount).toBe(1);
    expect(tabCountBroadcasts().at(-1)).toEqual({ source: "overflow", count: 0 });
  });

  it("does nothing for an unknown tab", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.closeTab("nope");
    expect(fixture.bridge.callsOf("close_terminal")).toEqual([]);
    expect(manager.tabs).toHaveLength(1);
  });

  it("closes the overflow window when asked to", async () => {
    await startWindow(fixture, "overflow");
    fixture.bridge.emit("pimlet:overflow-close");
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.closeCount).toBe(1);
  });
});

describe("editing tabs", () => {
  it("lets the emoji follow the name until the user picks one, and null brings it back", async () => {
    const manager = await startWindow(fixture, "main");
    const tab = manager.tabs[0]!;
    manager.renameTab(tab.id, "Deploy prod");
    expect(tab.emoji).toBe("🚀");
    manager.setEmoji(tab.id, "🦄");
    manager.renameTab(tab.id, "Dev server");
    expect(tab).toMatchObject({ name: "Dev server", emoji: "🦄", emojiLocked: true });
    manager.setEmoji(tab.id, null);
    expect(tab).toMatchObject({ emoji: "🌐", emojiLocked: false });
  });

  it("takes names and colours as given", async () => {
    const manager = await startWindow(fixture, "main");
    const tab = manager.tabs[0]!;
    manager.renameTab(tab.id, "  ");
    manager.recolorTab(tab.id, "rebeccapurple");
    expect(tab).toMatchObject({ name: "  ", color: "rebeccapurple" });
  });

  it("announces edits as meta changes of that tab only", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.createTab();
    const [first, second] = manager.tabs;
    const listVersion = manager._listVersion;
    manager.renameTab(first!.id, "a");
    manager.recolorTab(first!.id, "#000000");
    manager.setEmoji(first!.id, "x");
    expect(manager.getTabMetaVersion(first!.id)).toBe(3);
    expect(manager.getTabMetaVersion(second!.id)).toBe(0);
    expect(manager._listVersion).toBe(listVersion);
  });

  it("ignores unknown tab ids", async () => {
    const manager = await startWindow(fixture, "main");
    const listener = vi.fn();
    manager.subscribe(listener);
    manager.selectTab("nope");
    manager.renameTab("nope", "x");
    manager.recolorTab("nope", "x");
    manager.setEmoji("nope", "x");
    expect(listener).not.toHaveBeenCalled();
  });
});

describe("moving tabs", () => {
  // Guards the keyboard's reorder of session cards: a wrong index math drops or duplicates a
  // tab, a move past an end must not wrap, and the new order must reach the file.
  it.each([
    { name: "one place later", move: ["tab-1", 1], order: ["tab-0", "tab-2", "tab-1", "tab-3"], moved: true },
    { name: "one place earlier", move: ["tab-2", -1], order: ["tab-0", "tab-2", "tab-1", "tab-3"], moved: true },
    { name: "to the front, several places at once", move: ["tab-3", -3], order: ["tab-3", "tab-0", "tab-1", "tab-2"], moved: true },
    { name: "no further than the end", move: ["tab-2", 5], order: ["tab-0", "tab-1", "tab-3", "tab-2"], moved: true },
    { name: "not at all from the first place earlier", move: ["tab-0", -1], order: ["tab-0", "tab-1", "tab-2", "tab-3"], moved: false },
    { name: "not at all from the last place later", move: ["tab-3", 1], order: ["tab-0", "tab-1", "tab-2", "tab-3"], moved: false },
    { name: "not at all for an unknown tab", move: ["nope", 1], order: ["tab-0", "tab-1", "tab-2", "tab-3"], moved: false },
  ] as const)("moves a tab $name", async ({ move, order, moved }) => {
    const saved = [0, 1, 2, 3].map((index) => sessionRecord(index));
    const manager = await startWindow(fixture, "main", { tabs: saved, activeTabId: "tab-1" });
    await vi.advanceTimersByTimeAsync(500);
    const listVersion = manager._listVersion;
    const saves = fixture.bridge.saveCount("sessions.json");
    expect(manager.moveTab(move[0], move[1])).toBe(moved);
    expect(manager.tabs.map((tab) => tab.id)).toEqual(order);
    expect(manager.getTabListSnapshot().map((tab) => tab.id)).toEqual(order);
    expect(manager.activeTabId).toBe("tab-1");
    expect(manager._listVersion).toBe(moved ? listVersion + 1 : listVersion);
    await vi.advanceTimersByTimeAsync(500);
    expect(fixture.bridge.saveCount("sessions.json")).toBe(moved ? saves + 1 : saves);
    const file = fixture.bridge.savedFile("sessions.json")!;
    expect((file.tabs as { id: string; order: number }[]).map((record) => [record.id, record.order])).toEqual(
      order.map((id, index) => [id, index]),
    );
  });
});

describe("saving sessions", () => {
  it("writes the main window's tabs and active tab once, 500 ms after the last change", async () => {
    const manager = await startWindow(fixture, "main");
    await vi.advanceTimersByTimeAsync(500);
    const savesAfterStart = fixture.bridge.saveCount("sessions.json");
    await manager.createTab("b");
    manager.renameTab(manager.tabs[0]!.id, "a");
    await vi.advanceTimersByTimeAsync(400);
    manager.selectTab(manager.tabs[0]!.id);
    await vi.advanceTimersByTimeAsync(499);
    expect(fixture.bridge.saveCount("sessions.json")).toBe(savesAfterStart);
    await vi.advanceTimersByTimeAsync(1);
    expect(fixture.bridge.saveCount("sessions.json")).toBe(savesAfterStart + 1);
    const saved = fixture.bridge.savedFile("sessions.json")!;
    const [first, second] = manager.tabs;
    expect(saved.activeTabId).toBe(first!.id);
    expect(saved.tabs).toEqual([
      { id: first!.id, name: "a", color: "#F995C1", emoji: "💻", emojiLocked: false, cwd: "~", order: 0, ptyId: "pty-1" },
      { id: second!.id, name: "b", color: "#C4A8F5", emoji: "💻", emojiLocked: false, cwd: "~", order: 1, ptyId: "pty-2" },
    ]);
    expect(Object.keys((saved.tabs as object[])[0]!)).toEqual([
      "id",
      "name",
      "color",
      "emoji",
      "emojiLocked",
      "cwd",
      "order",
      "ptyId",
    ]);
  });

  it("writes the overflow window's tabs under their own key", async () => {
    const manager = await startWindow(fixture, "overflow");
    await vi.advanceTimersByTimeAsync(500);
    const saved = fixture.bridge.savedFile("sessions.json")!;
    expect(saved.overflowTabs).toEqual([expect.objectContaining({ id: manager.tabs[0]!.id, order: 0 })]);
    expect(saved.tabs).toBeUndefined();
  });

  it("warns and does not save when the write fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const manager = await startWindow(fixture, "main");
    fixture.bridge.answer("shell.store.set", () => {
      throw new Error("store gone");
    });
    const saves = fixture.bridge.saveCount("sessions.json");
    manager.renameTab(manager.tabs[0]!.id, "renamed");
    await vi.advanceTimersByTimeAsync(500);
    expect(warn).toHaveBeenCalledWith("Session persist failed", expect.any(Error));
    expect(fixture.bridge.saveCount("sessions.json")).toBe(saves);
  });
});

describe("subscriptions", () => {
  it("calls listeners in subscription order and stops after unsubscribing", async () => {
    const manager = await startWindow(fixture, "main");
    const order: string[] = [];
    const stopFirst = manager.subscribe(() => order.push("first"));
    manager.subscribe(() => order.push("second"));
    manager.session(manager.tabs[0]!.id)!.notifyContent();
    stopFirst();
    manager.notifyActiveId();
    expect(order).toEqual(["first", "second", "second"]);
  });

  it("adds meta and content versions into a tab's total version", async () => {
    const manager = await startWindow(fixture, "main");
    const id = manager.tabs[0]!.id;
    manager.session(id)!.notifyMeta();
    manager.session(id)!.notifyContent();
    manager.session(id)!.notifyContent();
    expect(manager.getTabMetaVersion(id)).toBe(1);
    expect(manager.getTabVersion(id)).toBe(3);
    expect(manager.getTabVersion("unknown")).toBe(0);
  });
});
