// Context collected above a tab's composer: files from disk and captures of other
// tabs' transcripts. The next command sent from the tab carries them (see context-block).
import { statFile } from "../../platform/commands";
import { emojiForExtension } from "../tabs/emoji-for-extension";
import { formatSize } from "../shared/format-size";
import type { Tab } from "../tabs/tab-records";
import type { TabSession } from "../tabs/tab-session";
import { captureAttachment } from "./terminal-capture";
import { captureWorktreeChanges } from "./worktree-changes-capture";

/** Attaches files in the given order; a path that cannot be examined is logged and skipped. */
export async function attachFiles(session: TabSession, paths: readonly string[]): Promise<void> {
  const tab = session.tab;
  if (session.closed) return;
  for (const path of paths) {
    try {
      const file = await statFile(path);
      tab.attachments.push({
        kind: "file",
        id: crypto.randomUUID(),
        path: file.path,
        name: file.name,
        extension: file.extension,
        sizeLabel: formatSize(file.size_bytes),
        iconEmoji: emojiForExtension(file.extension),
        expanded: false,
      });
    } catch (error) {
      console.warn("stat_file failed for", path, error);
    }
  }
  // The tab may have been closed while the files were examined.
  session.notifyContent();
}

/**
 * Attaches snapshots of other tabs of this window, in the given order; the target itself and
 * tabs not found (undefined) are skipped.
 */
export function attachTerminalsTo(target: TabSession, sources: readonly (Tab | undefined)[]): void {
  if (target.closed) return;
  for (const source of sources) {
    if (source && source.id !== target.id) target.tab.attachments.push(captureAttachment(source));
  }
  target.notifyContent();
}

/** Attaches what another tab's worktree changed, as a unified diff; a failure is logged. */
export async function attachWorktreeChangesTo(target: TabSession, source: Tab): Promise<void> {
  if (source.id === target.id) return;
  try {
    const attachment = await captureWorktreeChanges(source);
    if (!attachment || target.closed) return;
    target.tab.attachments.push(attachment);
    target.notifyContent();
  } catch (error) {
    console.warn("worktree_diff failed for", source.worktree?.path, error);
  }
}

export function removeAttachment(session: TabSession, attachmentId: string): void {
  const tab = session.tab;
  if (session.closed) return;
  const index = tab.attachments.findIndex((attachment) => attachment.id === attachmentId);
  if (index >= 0) tab.attachments.splice(index, 1);
  session.notifyContent();
}

export function toggleAttachmentExpand(session: TabSession, attachmentId: string): void {
  const attachment = session.closed ? undefined : session.tab.attachments.find((entry) => entry.id === attachmentId);
  if (!attachment) return;
  attachment.expanded = !attachment.expanded;
  session.notifyContent();
}

export function clearAttachments(session: TabSession): void {
  const tab = session.tab;
  if (session.closed) return;
  tab.attachments.splice(0);
  session.notifyContent();
}
