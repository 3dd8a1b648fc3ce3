import { describe, expect, it } from "vitest";
import type { WorktreeFile } from "../../platform/commands";
import { discardQuestion } from "./worktree-discard";

const worktree = { path: "/wt/otter", branch: "pimlet/otter", base: "main", repo: "/repo" };
const files = (count: number): WorktreeFile[] =>
  Array.from({ length: count }, (_, i) => ({ path: `f${i}`, status: "modified", added: 1, removed: 0, binary: false }));

describe("discardQuestion", () => {
  it.each([
    { count: 0, ahead: 0, lines: ["The folder /wt/otter and the branch pimlet/otter"] },
    {
      count: 1,
      ahead: 1,
      lines: ["The folder /wt/otter and the branch pimlet/otter", "1 changed file: f0", "1 commit not in main"],
    },
    {
      count: 7,
      ahead: 3,
      lines: [
        "The folder /wt/otter and the branch pimlet/otter",
        "7 changed files: f0, f1, f2, f3, f4 and 2 more",
        "3 commits not in main",
      ],
    },
  ])("says what $count files and $ahead commits would be lost", ({ count, ahead, lines }) => {
    const question = discardQuestion(worktree, { branch: worktree.branch, base: "main", ahead, behind: 0, files: files(count) });
    expect(question).toEqual({ title: "Discard pimlet/otter?", lines, confirmLabel: "Discard" });
  });
});
