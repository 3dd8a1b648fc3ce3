import { useEffect, useRef } from "react";
import { openEditCommand } from "../../state/child-windows";
import { useLibrary } from "../bindings/use-library";

export interface ChipMenuTarget {
  commandId: string;
  x: number;
  y: number;
}

/** The right-click menu of a quick-action chip. */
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

  const act = (action: () => void) => () => {
    action();
    onClose();
  };

  return (
    <div ref={menuRef} className="chip-context-menu" style={{ left: target.x, top: target.y }}>
      <button type="button" className="chip-context-item" onClick={act(() => library.togglePin(target.commandId))}>
        Unpin
      </button>
      <button
        type="button"
        className="chip-context-item"
        onClick={act(() => {
          openEditCommand(target.commandId).catch((error: unknown) => console.warn("Failed to open the command editor:", error));
        })}
      >
        Edit…
      </button>
      <button type="button" className="chip-context-item danger" onClick={act(() => library.deleteCommand(target.commandId))}>
        Delete
      </button>
    </div>
  );
}
