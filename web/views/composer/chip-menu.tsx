import { useEffect, useRef, type KeyboardEvent } from "react";
import { openEditCommand } from "../../state/child-windows";
import { useLibrary } from "../bindings/use-library";
import { Popover } from "../shared/popover";
import type { Box } from "../shared/popover-placement";
import { menuKeyTarget } from "../shared/roving-focus";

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
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const closeOnOutsidePress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) onClose();
    };
    document.addEventListener("mousedown", closeOnOutsidePress);
    return () => document.removeEventListener("mousedown", closeOnOutsidePress);
  }, [onClose]);

  // The first item takes the focus, so the menu answers the keyboard however it was opened.
  useEffect(() => {
    menuRef.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, []);

  const dismiss = () => {
    onClose();
    target.opener?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      event.stopPropagation();
      dismiss();
      return;
    }
    const items = [...(menuRef.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const next = menuKeyTarget(event.key, items.indexOf(document.activeElement as HTMLElement), items.length, "vertical");
    if (next === null) return;
    event.preventDefault();
    items[next]?.focus();
  };

  const act = (action: () => void) => () => {
    action();
    onClose();
  };

  return (
    <Popover
      anchor={() => target.anchor}
      prefer="below"
      ref={menuRef}
      className="chip-context-menu"
      role="menu"
      aria-label="Quick action"
      onKeyDown={onKeyDown}
    >
      <button
        type="button"
        role="menuitem"
        className="chip-context-item"
        onClick={act(() => library.togglePin(target.commandId))}
      >
        Unpin
      </button>
      <button
        type="button"
        role="menuitem"
        className="chip-context-item"
        onClick={act(() => {
          openEditCommand(target.commandId).catch((error: unknown) => console.warn("Failed to open the command editor:", error));
        })}
      >
        Edit…
      </button>
      <button
        type="button"
        role="menuitem"
        className="chip-context-item danger"
        onClick={act(() => library.deleteCommand(target.commandId))}
      >
        Delete
      </button>
    </Popover>
  );
}
