// @vitest-environment jsdom
// The two terminal windows as whole pages: what they do on a close request and when another
// window changes the command library.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CommandLibrary } from "../../state/library/command-library";
import { ProcessMonitor } from "../../state/processes/process-monitor";
import { sessionRecord, createFixture, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import { ThemeStore } from "../../state/theme/theme-store";
import { StoresProvider } from "../bindings/stores-context";
import { MainView } from "./main-view";
import { OverflowView } from "./overflow-view";
import { WOULD_END_ANSWER_MS } from "./would-end-exchange";
import { enqueuePrompt } from "../../state/tabs/prompt-queue";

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

function requestClose(under: TabManagerFixture, confirmed = false): void {
  act(() => under.bridge.emit("pimlet:close-requested", { confirmed }));
}

function question(): HTMLElement | null {
  return document.querySelector<HTMLElement>(".close-question");
}

function runProgram(under: TabManagerFixture, ptyId: string, name: string): void {
  under.bridge.foregroundProcesses.set(ptyId, { pid: 4242, name, command_line: name, reading_terminal: false });
}

function pressKey(key: string): void {
  act(() => {
    fireEvent.keyDown(document.activeElement ?? document.body, { key });
  });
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

describe("quitting from the main window", () => {
  it("quits at once when nothing would end", async () => {
    const { under } = await openWindow("main");
    act(() => under.bridge.emit("pimlet:quit-requested"));
    await settle();
    expect(under.bridge.quitCount).toBe(1);
    expect(under.bridge.callsOf("shell.app.holdQuit")).toEqual([]);
    expect(question()).toBeNull();
  });

  // Guards Ctrl+Q quitting at once over a running program, a queued prompt and a draft, in
  // either terminal window.
  it("asks once, naming this window's and the overflow window's losses, and quits only on Quit", async () => {
    const { under, manager } = await openWindow("main");
    const tab = manager.tabs[0]!;
    runProgram(under, tab.ptyId, "sleep");
    enqueuePrompt(manager.session(tab.id)!, "echo later");
    under.bridge.windows.set("overflow", { label: "overflow", url: "", title: "", width: 1, height: 1 });
    // The overflow window answers as its page does.
    under.bridge.subscribe((event, payload) => {
      if (event !== "pimlet:what-would-end") return;
      const { requestId } = payload as { requestId: string };
      queueMicrotask(() =>
        under.bridge.emit("pimlet:would-end", { requestId, source: "overflow", lines: ["An unsent draft in Terminal 7 will be lost"] }),
      );
    });
    fireEvent.change(document.querySelector(".send-input")!, { target: { value: "half a thought" } });

    act(() => under.bridge.emit("pimlet:quit-requested"));
    await settle();
    expect(screen.getByRole("alertdialog", { name: "Quit Pimlet?" })).toBeTruthy();
    expect([...question()!.querySelectorAll(".close-question-line")].map((line) => line.textContent)).toEqual([
      "sleep is still running in Terminal 1",
      "1 queued prompt in Terminal 1 will not be sent",
      "An unsent draft in Terminal 1 will be lost",
      "An unsent draft in Terminal 7 will be lost",
    ]);
    expect(under.bridge.callsOf("shell.app.holdQuit")).toHaveLength(1);

    // A second Ctrl+Q while it is open keeps the one question and holds the quit again.
    act(() => under.bridge.emit("pimlet:quit-requested"));
    await settle();
    expect(document.querySelectorAll(".close-question")).toHaveLength(1);
    expect(under.bridge.callsOf("shell.app.holdQuit")).toHaveLength(2);

    pressKey("Escape");
    await settle();
    expect(question()).toBeNull();
    expect(under.bridge.quitCount).toBe(0);

    act(() => under.bridge.emit("pimlet:quit-requested"));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Quit" }));
    await settle();
    expect(under.bridge.quitCount).toBe(1);
  });

  it("asks without the overflow window's lines when that window does not answer in time", async () => {
    const { under, manager } = await openWindow("main");
    runProgram(under, manager.tabs[0]!.ptyId, "vim");
    under.bridge.windows.set("overflow", { label: "overflow", url: "", title: "", width: 1, height: 1 });
    act(() => under.bridge.emit("pimlet:quit-requested"));
    await settle(WOULD_END_ANSWER_MS);
    expect(question()?.textContent).toContain("vim is still running in Terminal 1");
  });
});

describe("the overflow window", () => {
  it("tells the main window what closing its tabs would end", async () => {
    const { under, manager } = await openWindow("overflow", { "sessions.json": { overflowTabs: [sessionRecord(6)] } });
    runProgram(under, manager.tabs[0]!.ptyId, "python3");
    act(() => under.bridge.emit("pimlet:what-would-end", { requestId: "r1" }));
    await settle();
    expect(under.bridge.callsOf("shell.events.emit").filter((args) => args.event === "pimlet:would-end")).toEqual([
      { event: "pimlet:would-end", payload: { requestId: "r1", source: "overflow", lines: ["python3 is still running in Saved 6"] } },
    ]);
  });

  // Guards the overflow window's own close button ending its programs without a word.
  it("asks before its own close ends a program, holding the close; a confirmed quit closes without asking", async () => {
    const { under, manager } = await openWindow("overflow", { "sessions.json": { overflowTabs: [sessionRecord(6)] } });
    runProgram(under, manager.tabs[0]!.ptyId, "python3");
    requestClose(under);
    await settle();
    expect(screen.getByRole("alertdialog", { name: "Close this window?" }).textContent).toContain("python3 is still running in Saved 6");
    expect(under.bridge.callsOf("shell.window.holdClose")).toHaveLength(1);
    // Enter is left to the focused button, Cancel, which it presses (jsdom does not press it).
    expect(document.activeElement?.textContent).toBe("Cancel");
    expect(fireEvent.keyDown(document.activeElement!, { key: "Enter" })).toBe(true);
    fireEvent.click(document.activeElement!);
    await settle();
    expect(question()).toBeNull();
    expect(under.bridge.closeCount).toBe(0);

    requestClose(under);
    await settle();
    requestClose(under, true);
    await settle();
    expect(question()).toBeNull();
    expect(under.bridge.closeCount).toBe(1);
  });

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
