import { describe, expect, it } from "vitest";
import type { WorktreeFile } from "../../platform/commands";
import { summarizeWorktree, worktreeSummaryLabel } from "./worktree-summary";

const file = (path: string, added: number | null, removed: number | null): WorktreeFile => ({
  path,
  status: "modified",
  added,
  removed,
  binary: added === null,
});

describe("worktree summary", () => {
  it.each([
    { files: [], ahead: 0, label: "no changes" },
    { files: [], ahead: 2, label: "2 ahead" },
    { files: [file("a", 1, 0)], ahead: 0, label: "1 file · +1 −0" },
    { files: [file("a", 100, 4), file("b", 20, 10), file("logo.png", null, null)], ahead: 1, label: "3 files · +120 −14 · 1 ahead" },
  ])("labels $label", ({ files, ahead, label }) => {
    const summary = summarizeWorktree({ branch: "pimlet/a", base: "main", ahead, behind: 3, files });
    expect(worktreeSummaryLabel(summary)).toBe(label);
  });
});
