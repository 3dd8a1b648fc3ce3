import type { WorktreeStatus } from "../../platform/commands";

/** What a worktree tab changed against its base, as its card and pane show it. */
export interface WorktreeSummary {
  files: number;
  added: number;
  removed: number;
  ahead: number;
}

export function summarizeWorktree(status: WorktreeStatus): WorktreeSummary {
  let added = 0;
  let removed = 0;
  for (const file of status.files) {
    added += file.added ?? 0;
    removed += file.removed ?? 0;
  }
  return { files: status.files.length, added, removed, ahead: status.ahead };
}

/** "3 files · +120 −14 · 2 ahead"; "no changes" for a worktree that has none yet. */
export function worktreeSummaryLabel(summary: WorktreeSummary): string {
  const parts: string[] = [];
  if (summary.files > 0) {
    parts.push(`${summary.files} ${summary.files === 1 ? "file" : "files"}`, `+${summary.added} −${summary.removed}`);
  }
  if (summary.ahead > 0) parts.push(`${summary.ahead} ahead`);
  return parts.length > 0 ? parts.join(" · ") : "no changes";
}
