import { askForWorktreeTab, createTabFromView } from "../bindings/tab-actions";
import { useTabManager } from "../bindings/use-tabs";
import { ContextMenu } from "../shared/context-menu";
import type { Box } from "../shared/popover-placement";

/** The + button's context menu: a plain tab, or one in a worktree of its own. */
export function NewTabMenu({ anchor, onClose }: { anchor: Box; onClose: () => void }) {
  const manager = useTabManager();
  return (
    <ContextMenu
      anchor={anchor}
      label="New tab"
      onClose={onClose}
      items={[
        { label: "New Terminal", act: () => createTabFromView(manager) },
        { label: "New Tab in Worktree…", act: () => askForWorktreeTab(manager) },
      ]}
    />
  );
}
