// The command palette's entries, built afresh from the stores at each redraw, and its filter.
import type { DetectedProcess } from "../../platform/commands";
import type { SavedCommand } from "../../state/library/command-library";
import type { Tab } from "../../state/tabs/tab-records";
import { KEY_HINTS } from "../shared/key-hints";

export type PaletteCategory = "Actions" | "Tabs" | "Processes" | "Commands";

export type PaletteAction =
  | { kind: "new-tab" }
  | { kind: "new-worktree-tab" }
  | { kind: "close-tab" }
  | { kind: "toggle-sidebar" }
  | { kind: "next-attention" }
  | { kind: "select-tab"; tabId: string }
  | { kind: "stop-process"; pid: number }
  | { kind: "send-command"; text: string };

export interface PaletteEntry {
  category: PaletteCategory;
  id: string;
  label: string;
  hint: string;
  action: PaletteAction;
}

export function buildPaletteEntries(
  tabs: readonly Tab[],
  processes: readonly DetectedProcess[],
  commands: readonly SavedCommand[],
): PaletteEntry[] {
  const entries: PaletteEntry[] = [
    { category: "Actions", id: "new-tab", label: "New Terminal", hint: KEY_HINTS.newTerminal, action: { kind: "new-tab" } },
    {
      category: "Actions",
      id: "new-worktree-tab",
      label: "New Tab in Worktree…",
      hint: "",
      action: { kind: "new-worktree-tab" },
    },
    { category: "Actions", id: "close-tab", label: "Close Terminal", hint: KEY_HINTS.closeTerminal, action: { kind: "close-tab" } },
    { category: "Actions", id: "toggle-sidebar", label: "Toggle Sidebar", hint: KEY_HINTS.toggleSidebar, action: { kind: "toggle-sidebar" } },
    {
      category: "Actions",
      id: "next-attention",
      label: "Next Tab Needing Attention",
      hint: KEY_HINTS.nextTabNeedingAttention,
      action: { kind: "next-attention" },
    },
  ];
  for (const tab of tabs) {
    entries.push({
      category: "Tabs",
      id: "tab-" + tab.id,
      label: tab.emoji + " " + tab.name,
      hint: tab.cwd,
      action: { kind: "select-tab", tabId: tab.id },
    });
  }
  for (const process of processes) {
    const ports = process.ports.map((port) => " :" + port).join("");
    entries.push({
      category: "Processes",
      id: "proc-" + process.pid,
      label: "Stop " + process.command + ports,
      hint: "PID " + process.pid,
      action: { kind: "stop-process", pid: process.pid },
    });
  }
  for (const command of commands) {
    entries.push({
      category: "Commands",
      id: "cmd-" + command.id,
      label: command.name,
      hint: command.command,
      action: { kind: "send-command", text: command.command },
    });
  }
  return entries;
}

/** A plain substring test on the label or the hint, ignoring case. */
export function filterPaletteEntries(entries: readonly PaletteEntry[], query: string): PaletteEntry[] {
  if (query === "") return [...entries];
  const needle = query.toLowerCase();
  return entries.filter(
    (entry) => entry.label.toLowerCase().includes(needle) || entry.hint.toLowerCase().includes(needle),
  );
}

/** Entries under their category headings, categories in order of first appearance. */
export function groupByCategory(entries: readonly PaletteEntry[]): Array<{ category: PaletteCategory; entries: PaletteEntry[] }> {
  const groups: Array<{ category: PaletteCategory; entries: PaletteEntry[] }> = [];
  for (const entry of entries) {
    const group = groups.find((candidate) => candidate.category === entry.category);
    if (group) group.entries.push(entry);
    else groups.push({ category: entry.category, entries: [entry] });
  }
  return groups;
}
