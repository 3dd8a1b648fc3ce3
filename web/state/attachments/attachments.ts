// Context collected above a tab's composer: files from disk and captures of other
// tabs' transcripts. The next command sent from the tab carries them (see context-block).
import { statFile } from "../../platform/commands";
import { emojiForExtension } from "../tabs/emoji-for-extension";
import { formatSize } from "../shared/format-size";
import type { TabHost } from "../tabs/tab-host";
import { captureAttachment } from "./terminal-capture";
import { captureWorktreeChanges } from "./worktree-changes-capture";

/** Attaches files in the given order; a path that cannot be examined is logged and skipped. */
export async function attachFiles(manager: TabHost, tabId: string, paths: readonly string[]): Promise<void> {
  const tab = manager.getTab(tabId);
  if (!tab) return;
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
  if (manager.getTab(tabId)) manager.notifyContent(tabId);
}

/** Attaches snapshots of other tabs of this window; the target itself and unknown ids are skipped. */
export function attachTerminalsTo(manager: TabHost, targetTabId: string, sourceTabIds: readonly string[]): void {
  const target = manager.getTab(targetTabId);
  if (!target) return;
  for (const sourceId of sourceTabIds) {
    if (sourceId === targetTabId) continue;
    const source = manager.getTab(sourceId);
    if (source) target.attachments.push(captureAttachment(source));
  }
  manager.notifyContent(targetTabId);
}

/** Attaches what another tab's worktree changed, as a unified diff; a failure is logged. */
export async function attachWorktreeChangesTo(manager: TabHost, targetTabId: string, sourceTabId: string): Promise<void> {
  const source = manager.getTab(sourceTabId);
  if (!source || sourceTabId === targetTabId) return;
  try {
    const attachment = await captureWorktreeChanges(source);
    const target = manager.getTab(targetTabId);
    if (!attachment || !target) return;
    target.attachments.push(attachment);
    manager.notifyContent(targetTabId);
  } catch (error) {
    console.warn("worktree_diff failed for", source.worktree?.path, error);
  }
}

export function removeAttachment(manager: TabHost, tabId: string, attachmentId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  const index = tab.attachments.findIndex((attachment) => attachment.id === attachmentId);
  if (index >= 0) tab.attachments.splice(index, 1);
  manager.notifyContent(tabId);
}

export function toggleAttachmentExpand(manager: TabHost, tabId: string, attachmentId: string): void {
  const attachment = manager.getTab(tabId)?.attachments.find((entry) => entry.id === attachmentId);
  if (!attachment) return;
  attachment.expanded = !attachment.expanded;
  manager.notifyContent(tabId);
}

export function clearAttachments(manager: TabHost, tabId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  tab.attachments.splice(0);
  manager.notifyContent(tabId);
}
