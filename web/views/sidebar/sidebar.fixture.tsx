// Renders the sidebar over real stores: a started main window, a library loaded from the fake
// "commands.json" and a process monitor whose scans the test answers.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { vi } from "vitest";
import type { DetectedProcess, HistoryEntry } from "../../platform/commands";
import { CommandLibrary } from "../../state/library/command-library";
import { ProcessMonitor } from "../../state/processes/process-monitor";
import { closeMainWindow, openMainWindow, type MainWindowUnderTest } from "../../state/tabs/tab-manager.fixture";
import { StoresProvider } from "../bindings/stores-context";
import { Sidebar } from "./sidebar";

export interface SidebarUnderTest extends MainWindowUnderTest {
  monitor: ProcessMonitor;
  library: CommandLibrary;
  /** What the following scans find; change it to let a process come or go. */
  scanAnswer: DetectedProcess[];
  historyAnswer: HistoryEntry[];
}

export interface SidebarSetup {
  processes?: DetectedProcess[];
  history?: HistoryEntry[];
  /** The stored library; the presets when no commands are given. */
  commands?: unknown[];
  folders?: unknown[];
}

export function detectedProcess(pid: number, fields: Partial<DetectedProcess> = {}): DetectedProcess {
  return { pid, source_tab_id: "pty-1", command: "node", full_command: "node server.js", ports: [], uptime_secs: 10, pgid: pid, ...fields };
}

export function savedCommand(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, name: id, command: `echo ${id}`, description: "", icon: "⚡", color: "#F995C1", pinned: false, folderId: null, ...fields };
}

/** Lets the fake timers run for `ms` and every answer of the fake native side arrive. */
export async function flush(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

export async function openSidebar(setup: SidebarSetup = {}): Promise<SidebarUnderTest> {
  const answers = { scanAnswer: setup.processes ?? [], historyAnswer: setup.history ?? [] };
  const main = await openMainWindow((fixture) => {
    fixture.bridge
      .answer("scan_processes", () => answers.scanAnswer)
      .answer("kill_process", () => null)
      .answer("open_url", () => null)
      .answer("read_shell_history", () => answers.historyAnswer);
    const stored: Record<string, unknown> = {};
    if (setup.commands) stored.commands = setup.commands;
    if (setup.folders) stored.folders = setup.folders;
    fixture.bridge.seedStore("commands.json", stored);
  });
  const library = new CommandLibrary();
  await library.init();
  const under: SidebarUnderTest = Object.assign(answers, main, { monitor: new ProcessMonitor(), library });
  render(
    <StoresProvider stores={{ tabManager: main.manager, commandLibrary: library, processMonitor: under.monitor }}>
      <Sidebar />
    </StoresProvider>,
  );
  await flush();
  return under;
}

export function closeSidebar(under: SidebarUnderTest): void {
  cleanup();
  under.monitor.stop();
  closeMainWindow(under.fixture);
}

export async function showLibraryPage(): Promise<void> {
  fireEvent.click(screen.getByRole("button", { name: /Library/ }));
  await flush(150);
}
