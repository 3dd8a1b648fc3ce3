// @vitest-environment jsdom
// The two terminal windows as whole pages: what they do on a close request and when another
// window changes the command library.
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CommandLibrary } from "../../state/command-library";
import { ProcessMonitor } from "../../state/process-monitor";
import { sessionRecord, createFixture, type TabManagerFixture } from "../../state/tab-manager.fixture";
import { ThemeStore } from "../../state/theme-store";
import { StoresProvider } from "../bindings/stores-context";
import { MainView } from "./main-view";
import { OverflowView } from "./overflow-view";

let fixture: TabManagerFixture | null = null;
let monitor: ProcessMonitor | null = null;

afterEach(() => {
  cleanup();
  monitor?.stop();
  fixture?.dispose();
  fixture = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.documentElement.removeAttribute("data-theme");
});

async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function savedCommand(id: string, order: number): Record<string, unknown> {
  return { id, name: id, command: `echo ${id}`, description: "", icon: "⚡", color: "#F995C1", pinned: false, folderId: null, order };
}

/** Shows a terminal window's page over a fake native side holding the given stores. */
async function openWindow(role: "main" | "overflow", stores: Record<string, Record<string, unknown>> = {}) {
  vi.useFakeTimers();
  const under = createFixture();
  fixture = under;
  under.bridge
    .answer("scan_processes", () => [])
    .answer("read_shell_history", () => [])
    .answer("set_dock_badge", () => null);
  under.bridge.windowLabel = role;
  for (const [file, entries] of Object.entries(stores)) under.bridge.seedStore(file, entries);
  const library = new CommandLibrary();
  monitor = new ProcessMonitor();
  render(
    <StoresProvider stores={{ tabManager: under.manager, commandLibrary: library, themeStore: new ThemeStore(), processMonitor: monitor }}>
      {role === "main" ? <MainView /> : <OverflowView />}
    </StoresProvider>,
  );
  await settle();
  return { under, manager: under.manager, library };
}

function requestClose(under: TabManagerFixture): void {
  act(() => under.bridge.emit("pimlet:close-requested"));
}

describe("the main window", () => {
  // Guards a rename made less than 500 ms before Ctrl+Q being lost with the pending save.
  it("saves a tab change still waiting for its debounced save, then closes", async () => {
    const { under, manager } = await openWindow("main");
    manager.renameTab(manager.tabs[0]!.id, "renamed before quitting");
    requestClose(under);
    await settle();
    expect(under.bridge.closeCount).toBe(1);
    const saved = under.bridge.savedFile("sessions.json")!;
    expect((saved.tabs as { name: string }[]).map((record) => record.name)).toEqual(["renamed before quitting"]);
  });

  // Guards a command saved in an editor window being dropped by this window's next write,
  // because the library was reloaded only while its page was showing.
  it("reloads the library on library-changed whatever the sidebar shows", async () => {
    const { under, library } = await openWindow("main", { "commands.json": { commands: [savedCommand("a", 0)] } });
    expect(document.querySelector(".sb-command-row")).toBeNull();
    under.bridge.seedStore("commands.json", { commands: [savedCommand("a", 0), savedCommand("fresh", 1)] });
    act(() => under.bridge.emit("library-changed"));
    await settle();
    expect(library.commands.map((command) => command.id)).toEqual(["a", "fresh"]);
    library.addCommand({ name: "mine", command: "echo mine", description: "", icon: "⚡", color: "#F995C1", pinned: false, folderId: null });
    await settle(1000);
    const written = under.bridge.savedFile("commands.json")!.commands as { name: string }[];
    expect(written.map((command) => command.name)).toEqual(["a", "fresh", "mine"]);
  });
});

describe("the overflow window", () => {
  // Guards the overflow window ignoring its close request (the native side's 3 s timeout)
  // and the main window still counting its tabs afterwards.
  it("answers its close request at once: saves its tabs, gives up its shells and reports none", async () => {
    const { under, manager } = await openWindow("overflow", { "sessions.json": { overflowTabs: [sessionRecord(6)] } });
    const ptyId = manager.tabs[0]!.ptyId;
    manager.renameTab("tab-6", "renamed in overflow");
    requestClose(under);
    await settle();
    expect(under.bridge.closeCount).toBe(1);
    expect(under.bridge.callsOf("close_terminal")).toEqual([{ id: ptyId }]);
    const counts = under.bridge
      .callsOf("shell.events.emit")
      .filter((args) => args.event === "pimlet:tab-count")
      .map((args) => args.payload);
    expect(counts.at(-1)).toEqual({ source: "overflow", count: 0 });
    expect(under.bridge.savedFile("sessions.json")!.overflowTabs).toEqual([
      expect.objectContaining({ id: "tab-6", name: "renamed in overflow" }),
    ]);
  });
});
