import { statFile } from "../../platform/commands";
import type { TabWorktree } from "../tabs/tab-records";

/** Whether the worktree's folder is still on disk. */
export async function worktreeStillThere(worktree: TabWorktree): Promise<boolean> {
  try {
    await statFile(worktree.path);
    return true;
  } catch {
    return false;
  }
}
