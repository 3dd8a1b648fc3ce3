import type { WorktreeStatus } from "../../platform/commands";
import type { Question } from "../agent/pending-question";
import type { TabWorktree } from "../tabs/tab-records";

const LISTED_FILES = 5;

/** What Discard asks before it removes a worktree and its branch: everything that would be lost. */
export function discardQuestion(worktree: TabWorktree, status: WorktreeStatus): Question {
  const lines = [`The folder ${worktree.path} and the branch ${worktree.branch}`];
  if (status.files.length > 0) {
    const names = status.files.slice(0, LISTED_FILES).map((file) => file.path);
    const more = status.files.length > LISTED_FILES ? ` and ${status.files.length - LISTED_FILES} more` : "";
    lines.push(`${status.files.length} changed file${status.files.length === 1 ? "" : "s"}: ${names.join(", ")}${more}`);
  }
  if (status.ahead > 0) {
    lines.push(`${status.ahead} commit${status.ahead === 1 ? "" : "s"} not in ${worktree.base}`);
  }
  return { title: `Discard ${worktree.branch}?`, lines, confirmLabel: "Discard" };
}
