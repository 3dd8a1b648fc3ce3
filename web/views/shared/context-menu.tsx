import { useEffect, useRef, type KeyboardEvent } from "react";
import { Popover } from "./popover";
import type { Box } from "./popover-placement";
import { menuKeyTarget } from "./roving-focus";

export interface ContextMenuItem {
  label: string;
  danger?: boolean;
  act(): void;
}

export interface ContextMenuProps {
  /** The pointer, or the control itself when the menu was opened from the keyboard. */
  anchor: Box;
  label: string;
  items: readonly ContextMenuItem[];
  onClose(): void;
  /** Where the focus goes back to when the menu closes without acting. */
  opener?: HTMLElement | null;
}

/** A context menu: arrows move between its items, Escape and Tab close it, a press outside too. */
export function ContextMenu({ anchor, label, items, onClose, opener }: ContextMenuProps) {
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

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      opener?.focus();
      return;
    }
    const buttons = [...(menuRef.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const next = menuKeyTarget(event.key, buttons.indexOf(document.activeElement as HTMLElement), buttons.length, "vertical");
    if (next === null) return;
    event.preventDefault();
    buttons[next]?.focus();
  };

  return (
    <Popover
      anchor={() => anchor}
      prefer="below"
      ref={menuRef}
      className="chip-context-menu"
      role="menu"
      aria-label={label}
      onKeyDown={onKeyDown}
    >
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className={item.danger ? "chip-context-item danger" : "chip-context-item"}
          onClick={() => {
            item.act();
            onClose();
          }}
        >
          {item.label}
        </button>
      ))}
    </Popover>
  );
}
