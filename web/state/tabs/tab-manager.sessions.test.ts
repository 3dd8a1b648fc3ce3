// What "sessions.json" holds across the two terminal windows, restarts, closes and reloads,
// and how a tab gets a shell back.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFixture, sessionRecord, startWindow, type TabManagerFixture } from "./tab-manager.fixture";
import { TabManager } from "./tab-manager";
import { messageText } from "./tab-records";

let fixture: TabManagerFixture;
const extraManagers: TabManager[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  fixture = createFixture();
});

afterEach(() => {
  for (const manager of extraManagers.splice(0)) manager.dispose();
  fixture.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A second page on the same native side: the overflow window's own tab manager. */
async function startOverflowBeside(under: TabManagerFixture): Promise<TabManager> {
  const overflow = new TabManager({ openOverflowWindow: async () => {} });
  extraManagers.push(overflow);
  under.bridge.windowLabel = "overflow";
  await overflow.init("overflow");
  return overflow;
}

/**
 * Quits and starts the app again on what the last save wrote: the main window, and the
 * overflow window when the main window opens it. Answers the tab names of both windows.
 */
async function restartFrom(saved: Record<string, unknown>): Promise<{ main: string[]; overflow: string[] }> {
  for (const manager of extraManagers.splice(0)) manager.dispose();
  fixture.dispose();
  fixture = createFixture();
  const main = await startWindow(fixture, "main", saved);
  const overflow = fixture.overflowOpens > 0 ? await startOverflowBeside(fixture) : null;
  return { main: main.tabs.map((tab) => tab.name), overflow: overflow?.tabs.map((tab) => tab.name) ?? [] };
}

const names = (orders: number[]) => orders.map((order) => `Saved ${order}`);

describe("tabs of both windows in the file", () => {
  // Guards the overflow window emptying "overflowTabs" and the main window's next save then
  // writing a file that holds only its own six tabs.
  it("keeps the overflow window's tabs through two restarts with a change in the main window", async () => {
    const eight = [0, 1, 2, 3, 4, 5, 6, 7].map((order) => sessionRecord(order));
    let windows = await restartFrom({ tabs: eight });
    for (let restart = 1; restart <= 2; restart++) {
      expect(windows).toEqual({ main: names([0, 1, 2, 3, 4, 5]), overflow: names([6, 7]) });
      fixture.manager.renameTab("tab-0", "Saved 0");
      await vi.advanceTimersByTimeAsync(500);
      windows = await restartFrom(fixture.bridge.savedFile("sessions.json")!);
    }
    expect(windows).toEqual({ main: names([0, 1, 2, 3, 4, 5]), overflow: names([6, 7]) });
  });

  it("brings the tabs of a closed overflow window back into the main window while it has room", async () => {
    const windows = await restartFrom({
      tabs: [sessionRecord(0), sessionRecord(1), sessionRecord(2)],
      overflowTabs: [sessionRecord(1, { id: "tab-o1", name: "Over 1" }), sessionRecord(0, { id: "tab-o0", name: "Over 0" })],
    });
    expect(windows).toEqual({ main: [...names([0, 1, 2]), "Over 0", "Over 1"], overflow: [] });
    const saved = fixture.bridge.savedFile("sessions.json")!;
    expect(saved.overflowTabs).toEqual([]);
    expect((saved.tabs as { id: string }[]).map((record) => record.id)).toEqual(["tab-0", "tab-1", "tab-2", "tab-o0", "tab-o1"]);
  });

  it("leaves the records of an overflow window that is open alone when the main page starts again", async () => {
    fixture.bridge.windows.set("overflow", { label: "overflow", url: "index.html?window=overflow", title: "", width: 1, height: 1 });
    const manager = await startWindow(fixture, "main", { tabs: [sessionRecord(0)], overflowTabs: [sessionRecord(6)] });
    expect(manager.tabs.map((tab) => tab.id)).toEqual(["tab-0"]);
    expect(fixture.bridge.savedFile("sessions.json")!.overflowTabs).toEqual([sessionRecord(6)]);
    expect(fixture.overflowOpens).toBe(0);
  });

  // Guards an overflow window that restored every record it was handed, seven and more.
  it.each([
    // saved in "tabs", in "overflowTabs", in "deferredTabs"; then what each window holds and what waits
    [[0, 1, 2, 3, 4, 5], [6, 7, 8, 9, 10, 11, 12], [], [0, 1, 2, 3, 4, 5], [6, 7, 8, 9, 10, 11], [12]],
    [[0, 1, 2, 3, 4, 5], [6, 7, 8, 9, 10, 11, 12, 13, 14], [], [0, 1, 2, 3, 4, 5], [6, 7, 8, 9, 10, 11], [12, 13, 14]],
    [[0, 1, 2, 3, 4, 5, 6, 7], [], [], [0, 1, 2, 3, 4, 5], [6, 7], []],
    [[0, 1, 2], [3, 4], [12, 13], [0, 1, 2, 3, 4, 12], [13], []],
  ])("restores %j and %j with %j deferred as %j, %j and %j waiting", async (own, overflow, deferred, main, second, waiting) => {
    const records = (orders: number[]) => orders.map((order) => sessionRecord(order));
    const saved = { tabs: records(own), overflowTabs: records(overflow), deferredTabs: records(deferred) };
    let windows = await restartFrom(saved);
    for (let restart = 1; restart <= 2; restart++) {
      expect(windows).toEqual({ main: names(main), overflow: names(second) });
      const file = fixture.bridge.savedFile("sessions.json")!;
      expect((file.deferredTabs as { name: string }[]).map((record) => record.name)).toEqual(names(waiting));
      windows = await restartFrom(file);
    }
  });

  it("sets aside what an overflow window is handed past six, for the next start", async () => {
    const overflow = await startWindow(fixture, "overflow", {
      overflowTabs: [6, 7, 8, 9, 10, 11, 12].map((order) => sessionRecord(order)),
      deferredTabs: [sessionRecord(13)],
    });
    expect(overflow.tabs.map((tab) => tab.name)).toEqual(names([6, 7, 8, 9, 10, 11]));
    const file = fixture.bridge.savedFile("sessions.json")!;
    expect((file.overflowTabs as { name: string }[]).map((record) => record.name)).toEqual(names([6, 7, 8, 9, 10, 11]));
    expect((file.deferredTabs as { name: string }[]).map((record) => record.name)).toEqual(names([12, 13]));
  });

  it("takes a tab in both lists once", async () => {
    const windows = await restartFrom({ tabs: [sessionRecord(0)], overflowTabs: [sessionRecord(0)] });
    expect(windows.main).toEqual(names([0]));
  });
});

describe("closing a terminal window", () => {
  // Guards a rename made less than 500 ms before Quit being lost with the pending save.
  it("writes a change whose debounced save is still pending before the window goes", async () => {
    const manager = await startWindow(fixture, "main");
    manager.renameTab(manager.tabs[0]!.id, "renamed at the last moment");
    await manager.prepareToClose();
    expect((fixture.bridge.savedFile("sessions.json")!.tabs as { name: string }[])[0]!.name).toBe("renamed at the last moment");
  });

  it("waits for a session write already under way", async () => {
    const manager = await startWindow(fixture, "main");
    manager.renameTab(manager.tabs[0]!.id, "first");
    await vi.advanceTimersByTimeAsync(500 - 1);
    vi.advanceTimersByTime(1);
    // The write has begun and not reached the file yet.
    manager.renameTab(manager.tabs[0]!.id, "second");
    await manager.prepareToClose();
    expect((fixture.bridge.savedFile("sessions.json")!.tabs as { name: string }[])[0]!.name).toBe("second");
  });

  // Guards the main window counting the tabs of an overflow window that has gone.
  it("lets the overflow window give up its shells and tell the main window it holds none", async () => {
    const main = await startWindow(fixture, "main", { tabs: [0, 1, 2, 3, 4, 5, 6].map((order) => sessionRecord(order)) });
    const overflow = await startOverflowBeside(fixture);
    await vi.advanceTimersByTimeAsync(0);
    expect(main.totalTabCount).toBe(7);
    const overflowPty = overflow.tabs[0]!.ptyId;
    await overflow.prepareToClose();
    await vi.advanceTimersByTimeAsync(0);
    expect(main.totalTabCount).toBe(6);
    expect(fixture.bridge.callsOf("close_terminal")).toEqual([{ id: overflowPty }]);
    // The tab comes back when the overflow window next opens.
    expect(fixture.bridge.savedFile("sessions.json")!.overflowTabs).toEqual([
      expect.objectContaining({ id: "tab-6", order: 0 }),
    ]);
  });

  it("closes the overflow window on its close event the same way", async () => {
    const overflow = await startWindow(fixture, "overflow", { overflowTabs: [sessionRecord(6)] });
    overflow.renameTab("tab-6", "kept");
    fixture.bridge.emit("pimlet:overflow-close");
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.closeCount).toBe(1);
    expect(fixture.bridge.callsOf("close_terminal")).toEqual([{ id: "pty-1" }]);
    expect(fixture.bridge.savedFile("sessions.json")!.overflowTabs).toEqual([expect.objectContaining({ name: "kept" })]);
  });

  it("keeps the main window's shells: the app ends them as it quits", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.prepareToClose();
    expect(fixture.bridge.callsOf("close_terminal")).toEqual([]);
  });
});

describe("a reloaded page taking back its shells", () => {
  function liveTerminal(id: string, cwd: string | null): void {
    fixture.live.set(id, cwd);
  }

  it("reattaches a restored tab to its terminal when it still lives, and claims it", async () => {
    liveTerminal("pty-old", "/home/ann/src/app");
    const manager = await startWindow(fixture, "main", {
      tabs: [sessionRecord(0, { ptyId: "pty-old", cwd: "~/src" }), sessionRecord(1, { ptyId: "pty-gone" })],
    });
    const [kept, fresh] = manager.tabs;
    expect(kept).toMatchObject({ ptyId: "pty-old", cwd: "~/src/app" });
    expect(kept!.messages.map(messageText)).toEqual(["Reattached at ~/src/app"]);
    expect(fixture.bridge.callsOf("resize_terminal")).toEqual([{ id: "pty-old", cols: 80, rows: 24 }]);
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([{ cwd: "~/project-1" }]);
    expect(fresh).toMatchObject({ ptyId: "pty-1" });
    expect(fresh!.messages.map(messageText)).toEqual(["Restored at ~/project-1"]);
    // The running shell's output belongs to the transcript at once; a new shell's banner does not.
    expect(manager.session(kept!.id)!.awaitingFirstCommand).toBe(false);
    expect(manager.session(fresh!.id)!.awaitingFirstCommand).toBe(true);
    expect((fixture.bridge.savedFile("sessions.json")!.tabs as { ptyId: string }[]).map((record) => record.ptyId)).toEqual([
      "pty-old",
      "pty-1",
    ]);
  });

  it("starts a new shell when the terminal ended between the listing and the claim", async () => {
    fixture.bridge.answer("list_terminals", () => [{ id: "pty-old", cwd: "/tmp", shell: "/bin/bash" }]);
    const manager = await startWindow(fixture, "main", { tabs: [sessionRecord(0, { ptyId: "pty-old" })] });
    expect(manager.tabs[0]).toMatchObject({ ptyId: "pty-1", cwd: "~/project-0" });
  });

  it("starts new shells when the live terminals cannot be listed", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    liveTerminal("pty-old", "/tmp");
    fixture.bridge.answer("list_terminals", () => {
      throw new Error("unknown command list_terminals");
    });
    const manager = await startWindow(fixture, "main", { tabs: [sessionRecord(0, { ptyId: "pty-old" })] });
    expect(manager.tabs[0]!.ptyId).toBe("pty-1");
    expect(warn).toHaveBeenCalledWith("Failed to list live terminals:", expect.anything());
  });

  it("takes a terminal whose directory cannot be read at the saved directory", async () => {
    liveTerminal("pty-old", null);
    const manager = await startWindow(fixture, "overflow", { overflowTabs: [sessionRecord(6, { ptyId: "pty-old" })] });
    expect(manager.tabs[0]).toMatchObject({ ptyId: "pty-old", cwd: "~/project-6" });
  });
});

describe("restarting the shell of a tab", () => {
  it("starts a new shell in the tab's directory after its shell exited, keeping the transcript", async () => {
    const manager = await startWindow(fixture, "main");
    const tab = manager.tabs[0]!;
    tab.cwd = "~/work";
    fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode: 1 });
    await manager.restartShell(tab.id);
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([{ cwd: "~/work" }]);
    expect(tab).toMatchObject({ ptyId: "pty-2", state: "idle", exitCode: null, terminalExited: false });
    expect(tab.messages.map(messageText)).toEqual([
      "Session started",
      "Process exited with code 1",
      "Shell restarted in ~/work",
    ]);
    expect(manager.session(tab.id)!.awaitingFirstCommand).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect((fixture.bridge.savedFile("sessions.json")!.tabs as { ptyId: string }[])[0]!.ptyId).toBe("pty-2");
  });

  it("leaves a tab whose shell still runs alone", async () => {
    const manager = await startWindow(fixture, "main");
    await manager.restartShell(manager.tabs[0]!.id);
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([]);
  });

  it("keeps one new shell when the restart is asked for twice at once", async () => {
    const manager = await startWindow(fixture, "main");
    const tab = manager.tabs[0]!;
    fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode: 0 });
    await Promise.all([manager.restartShell(tab.id), manager.restartShell(tab.id)]);
    expect(tab.ptyId).toBe("pty-2");
    expect(fixture.bridge.callsOf("close_terminal")).toEqual([{ id: "pty-3" }]);
  });
});

describe("a tab in a worktree", () => {
  const worktree = { path: "/data/worktrees/project-1/otter", branch: "pimlet/otter", base: "main", repo: "/home/u/project" };

  it.each([
    { there: true, cwd: worktree.path, kept: worktree, note: undefined },
    { there: false, cwd: worktree.repo, kept: undefined, note: `The worktree ${worktree.path} is gone; this tab now runs in ${worktree.repo}` },
  ])("comes back in its worktree while it is there, else in the repository with a note (there: $there)", async ({ there, cwd, kept, note }) => {
    fixture.bridge.answer("stat_file", (args) => {
      if (!there) throw new Error("No such file or directory (os error 2)");
      return { name: "otter", path: String(args.path), size_bytes: 4096, extension: "" };
    });
    const manager = await startWindow(fixture, "main", { tabs: [sessionRecord(0, { cwd: worktree.path, worktree })] });
    const tab = manager.tabs[0]!;
    expect(tab.worktree).toEqual(kept);
    expect(tab.cwd).toBe(cwd);
    expect(fixture.bridge.calls.find((call) => call.cmd === "create_terminal_in")?.args).toEqual({ cwd });
    expect(tab.messages.map(messageText).find((text) => text.startsWith("The worktree"))).toBe(note);
    manager.renameTab(tab.id, "renamed");
    await vi.advanceTimersByTimeAsync(500);
    const saved = fixture.bridge.savedFile("sessions.json") as { tabs: { worktree?: unknown }[] };
    expect(saved.tabs[0]!.worktree).toEqual(kept);
  });
});
