// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CommandLibrary } from "../../state/library/command-library";
import { ProcessMonitor } from "../../state/processes/process-monitor";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import { StoresProvider } from "../bindings/stores-context";
import { CommandPalette } from "./command-palette";

let fixture: TabManagerFixture;

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
});

async function openPalette() {
  const opened = await openMainWindow((f) => {
    f.bridge.answer("scan_processes", () => [
      { pid: 4242, command: "node", full_command: "node server.js", ports: [3000], uptime_secs: 5, source_tab_id: "pty-1", pgid: 4242 },
    ]);
    f.bridge.answer("kill_process", () => null);
  });
  fixture = opened.fixture;
  await opened.manager.createTab();
  opened.manager.tabs[1]!.cwd = "~/src/gumball-api";
  const processMonitor = new ProcessMonitor();
  const commandLibrary = new CommandLibrary();
  const onClose = vi.fn();
  const onToggleSidebar = vi.fn();
  const onNextTabNeedingAttention = vi.fn();
  render(
    <StoresProvider stores={{ tabManager: opened.manager, processMonitor, commandLibrary }}>
      <CommandPalette
        onClose={onClose}
        onToggleSidebar={onToggleSidebar}
        onNextTabNeedingAttention={onNextTabNeedingAttention}
      />
    </StoresProvider>,
  );
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  return { ...opened, onClose, onToggleSidebar, onNextTabNeedingAttention, input: screen.getByPlaceholderText("Search commands, tabs, processes...") };
}

const selectedLabel = () => document.querySelector(".cmd-palette-item.selected .cmd-palette-item-label")?.textContent;

describe("command palette", () => {
  it("finds a tab by a fragment of its working directory and selects it on Enter", async () => {
    const { input, manager, onClose } = await openPalette();
    expect(document.activeElement).toBe(input);
    manager.selectTab(manager.tabs[0]!.id);
    fireEvent.change(input, { target: { value: "gumball" } });
    expect(screen.getAllByText(/gumball-api/)).toHaveLength(1);
    fireEvent.keyDown(input, { key: "Enter" });
    expect(manager.activeTabId).toBe(manager.tabs[1]!.id);
    expect(onClose).toHaveBeenCalled();
  });

  it("moves the highlight with the arrows without passing either end, and resets it on typing", async () => {
    const { input } = await openPalette();
    fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(selectedLabel()).toBe("New Terminal");
    for (let press = 0; press < 50; press++) fireEvent.keyDown(input, { key: "ArrowDown" });
    const items = document.querySelectorAll(".cmd-palette-item");
    expect(selectedLabel()).toBe(items[items.length - 1]!.querySelector(".cmd-palette-item-label")!.textContent);
    fireEvent.change(input, { target: { value: "t" } });
    expect(document.querySelectorAll(".cmd-palette-item")[0]!.classList.contains("selected")).toBe(true);
  });

  it("offers Run: for an unknown query and sends it to the active tab", async () => {
    const { input, manager, onClose } = await openPalette();
    fireEvent.change(input, { target: { value: "  echo palette-run  " } });
    expect(selectedLabel()).toBe("Run:   echo palette-run  ");
    expect(screen.getByText("as command")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter" });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(fixture.bridge.callsOf("write_terminal")).toContainEqual({ id: manager.activeTab!.ptyId, data: "echo palette-run\n" });
    expect(onClose).toHaveBeenCalled();
  });

  it("stops a process politely from its entry", async () => {
    const { input } = await openPalette();
    fireEvent.change(input, { target: { value: "pid 42" } });
    fireEvent.click(screen.getByText("Stop node :3000"));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(fixture.bridge.callsOf("kill_process")).toEqual([{ pid: 4242, force: false }]);
  });

  it("closes on Escape and on a click on the backdrop, and toggles the sidebar from its entry", async () => {
    const { input, onClose, onToggleSidebar } = await openPalette();
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(document.querySelector(".cmd-palette-backdrop")!);
    fireEvent.change(input, { target: { value: "sidebar" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onClose).toHaveBeenCalledTimes(3);
    expect(onToggleSidebar).toHaveBeenCalledTimes(1);
  });

  it("moves to the next tab needing attention from its entry, found by its key", async () => {
    const { input, onClose, onNextTabNeedingAttention } = await openPalette();
    fireEvent.change(input, { target: { value: "shift+j" } });
    expect(selectedLabel()).toBe("Next Tab Needing Attention");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onNextTabNeedingAttention).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
