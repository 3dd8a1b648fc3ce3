import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../platform/fake-bridge";
import type { Tab } from "../tabs/tab-records";
import { captureWorktreeChanges } from "./worktree-changes-capture";

const tab = {
  id: "t1",
  name: "otter",
  emoji: "🦦",
  color: "#fff",
  cwd: "/wt/otter",
  worktree: { path: "/wt/otter", branch: "pimlet/otter", base: "main", repo: "/repo" },
} as Tab;

let bridge = installFakeBridge();
afterEach(() => {
  bridge = installFakeBridge();
});

describe("captureWorktreeChanges", () => {
  it("carries the unified diff against the base, capped as every capture is, and says when it was cut", async () => {
    bridge.answer("worktree_diff", () => ({ text: "--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n", truncated: false }));
    const whole = await captureWorktreeChanges(tab);
    expect(whole).toMatchObject({ kind: "terminal", sourceTabId: "t1", name: "Changes of otter" });
    expect(whole!.content).toBe(
      "## Changes of otter\n`pimlet/otter against main`\n\n```diff\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n```",
    );
    expect(bridge.calls.at(-1)).toEqual({ cmd: "worktree_diff", args: { path: "/wt/otter", file: null } });

    bridge.answer("worktree_diff", () => ({ text: "+x\n".repeat(20_000), truncated: true }));
    const cut = await captureWorktreeChanges(tab);
    expect(cut!.content.length).toBeLessThan(31_000);
    expect(cut!.content).toContain("chars truncated");
    expect(cut!.content.endsWith("_(the diff is longer; the rest is left out)_")).toBe(true);
  });

  it("captures nothing of a tab without a worktree", async () => {
    expect(await captureWorktreeChanges({ ...tab, worktree: undefined } as Tab)).toBeNull();
    expect(bridge.calls).toEqual([]);
  });
});
