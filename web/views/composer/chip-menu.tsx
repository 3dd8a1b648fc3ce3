import { openEditCommand } from "../../state/tabs/child-windows";
import { useLibrary } from "../bindings/use-library";
import { ContextMenu } from "../shared/context-menu";
import type { Box } from "../shared/popover-placement";

export interface ChipMenuTarget {
  commandId: string;
  /** The pointer, or the chip itself when the menu was opened from the keyboard. */
  anchor: Box;
  /** Where the focus goes back to when the menu closes without acting. */
  opener: HTMLElement | null;
}

/** The context menu of a quick-action chip. */
export function ChipMenu({ target, onClose }: { target: ChipMenuTarget; onClose: () => void }) {
  const { library } = useLibrary();
  return (
    <ContextMenu
      anchor={target.anchor}
      label="Quick action"
      opener={target.opener}
      onClose={onClose}
      items={[
        { label: "Unpin", act: () => library.togglePin(target.commandId) },
        {
          label: "Edit…",
          act: () => {
            openEditCommand(target.commandId).catch((error: unknown) => console.warn("Failed to open the command editor:", error));
          },
        },
        { label: "Delete", danger: true, act: () => library.deleteCommand(target.commandId) },
      ]}
    />
  );
}
