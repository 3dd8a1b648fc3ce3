import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorktreeStatus } from "../../platform/commands";
import { closeMainWindow, openMainWindow, type MainWindowUnderTest } from "../tabs/tab-manager.fixture";
import type { Tab, TabState } from "../tabs/tab-records";
import { startWorktreeWatch, WORKTREE_REFRESH_MS } from "./worktree-watch";

const worktree = { path: "/wt/otter", branch: "pimlet/otter", base: "main", repo: "/repo" };

let window: MainWindowUnderTest;
let reads: string[];
let stop: () => void;
let changedFiles: number;

function status(): WorktreeStatus {
  const files = Array.from({ length: changedFiles }, (_, i) => ({
    path: `f${i}`,
    status: "modified" as const,
    added: 2,
    removed: 1,
    binary: false,
  }));
  return { branch: worktree.branch, base: "main", ahead: 0, behind: 0, files };
}

beforeEach(async () => {
  window = await openMainWindow();
  reads = [];
  changedFiles = 1;
  stop = startWorktreeWatch(window.manager, async (path) => {
    reads.push(path);
    return status();
  });
});

afterEach(() => {
  stop();
  closeMainWindow(window.fixture);
});

function setState(tab: Tab, state: TabState) {
  tab.state = state;
  window.manager.session(tab.id)!.notifyMeta();
}

describe("worktree watch", () => {
  it("reads a worktree tab when it opens, every 3 s while it works and at once when it settles", async () => {
    const tab = (await window.manager.createTab("otter", worktree.path, worktree))!;
    await vi.advanceTimersByTimeAsync(0);
    expect(reads).toEqual([worktree.path]);
    expect(tab.worktreeChanges).toEqual({ files: 1, added: 2, removed: 1, ahead: 0 });

    setState(tab, "working");
    changedFiles = 2;
    await vi.advanceTimersByTimeAsync(WORKTREE_REFRESH_MS - 10);
    for (let i = 0; i < 20; i++) window.manager.session(tab.id)!.notifyContent();
    expect(reads).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(20);
    expect(reads).toHaveLength(2);
    expect(tab.worktreeChanges?.files).toBe(2);
    await vi.advanceTimersByTimeAsync(WORKTREE_REFRESH_MS);
    expect(reads).toHaveLength(3);

    changedFiles = 5;
    setState(tab, "done");
    await vi.advanceTimersByTimeAsync(0);
    expect(reads).toHaveLength(4);
    expect(tab.worktreeChanges?.files).toBe(5);
    await vi.advanceTimersByTimeAsync(WORKTREE_REFRESH_MS * 3);
    expect(reads).toHaveLength(4);
  });

  it("never reads a tab without a worktree", async () => {
    setState(window.tab, "working");
    await vi.advanceTimersByTimeAsync(WORKTREE_REFRESH_MS * 2);
    setState(window.tab, "idle");
    await vi.advanceTimersByTimeAsync(0);
    expect(reads).toEqual([]);
  });
});
