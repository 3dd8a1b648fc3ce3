import { describe, expect, it } from "vitest";
import type { DetectedProcess } from "../../platform/commands";
import type { SavedCommand } from "../../state/library/command-library";
import type { Tab } from "../../state/tabs/tab-records";
import { buildPaletteEntries, filterPaletteEntries, groupByCategory } from "./palette-entries";

const tab = (id: string, name: string, cwd: string) => ({ id, name, emoji: "🦊", cwd }) as Tab;
const process = (pid: number, command: string, ports: number[]) => ({ pid, command, ports }) as DetectedProcess;
const command = (id: string, name: string, text: string) => ({ id, name, command: text }) as SavedCommand;

const entries = buildPaletteEntries(
  [tab("a", "Docs", "~/work/pimlet-docs"), tab("b", "Server", "~/work/api")],
  [process(48213, "node", [3000, 5173])],
  [command("c1", "Deploy", "npm run deploy")],
);

describe("palette entries", () => {
  it("lists actions, tabs, processes and commands with their labels and hints", () => {
    expect(entries.map((entry) => [entry.id, entry.label, entry.hint])).toEqual([
      ["new-tab", "New Terminal", "Ctrl+Shift+T"],
      ["new-worktree-tab", "New Tab in Worktree…", ""],
      ["close-tab", "Close Terminal", "Ctrl+Shift+W"],
      ["toggle-sidebar", "Toggle Sidebar", "Ctrl+Shift+B"],
      ["next-attention", "Next Tab Needing Attention", "Ctrl+Shift+J"],
      ["tab-a", "🦊 Docs", "~/work/pimlet-docs"],
      ["tab-b", "🦊 Server", "~/work/api"],
      ["proc-48213", "Stop node :3000 :5173", "PID 48213"],
      ["cmd-c1", "Deploy", "npm run deploy"],
    ]);
  });

  it.each([
    ["pimlet-doc", ["tab-a"]],
    ["pid 482", ["proc-48213"]],
    ["DEPLOY", ["cmd-c1"]],
    [":5173", ["proc-48213"]],
    ["nothing like it", []],
  ])("keeps for %j the entries %j", (query, ids) => {
    expect(filterPaletteEntries(entries, query).map((entry) => entry.id)).toEqual(ids);
  });

  it("groups shown entries under their categories in order of first appearance", () => {
    const groups = groupByCategory(filterPaletteEntries(entries, "e"));
    expect(groups.map((group) => group.category)).toEqual(["Actions", "Tabs", "Processes", "Commands"]);
  });
});
