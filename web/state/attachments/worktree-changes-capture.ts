import { worktreeDiff } from "../../platform/commands";
import type { TerminalAttachment } from "./attachment-records";
import type { Tab } from "../tabs/tab-records";
import { attachmentOf, capCapture } from "./terminal-capture";

/** The name of a worktree tab's changes as an attachment. */
export function changesAttachmentName(tab: Tab): string {
  return `Changes of ${tab.name}`;
}

/**
 * A worktree tab's changes as an attachment: the unified diff against its base, so that another
 * agent can review them. Null for a tab without a worktree.
 */
export async function captureWorktreeChanges(tab: Tab): Promise<TerminalAttachment | null> {
  if (!tab.worktree) return null;
  const diff = await worktreeDiff(tab.worktree.path, null);
  const lines = [
    `## ${changesAttachmentName(tab)}`,
    "`" + `${tab.worktree.branch} against ${tab.worktree.base}` + "`",
    "",
    diff.text === "" ? "_(no changes)_" : "```diff\n" + diff.text.replace(/\n$/, "") + "\n```",
  ];
  if (diff.truncated) lines.push("", "_(the diff is longer; the rest is left out)_");
  return attachmentOf(tab, changesAttachmentName(tab), capCapture(lines.join("\n")));
}
