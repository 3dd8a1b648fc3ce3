import { useEffect, type RefObject } from "react";
import type { TabManager } from "../../state/tab-manager";
import { gridFor, measureCell, type CellSize } from "./terminal-cell";

/** Keeps the tab's terminal as many columns and rows as the pane's box holds. */
export function useTerminalSize(boxRef: RefObject<HTMLElement | null>, manager: TabManager, tabId: string): void {
  useEffect(() => {
    const box = boxRef.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    let cell: CellSize | null = null;
    const fit = () => {
      cell ??= measureCell(box);
      if (!cell) return;
      const grid = gridFor(box.clientWidth, box.clientHeight, cell);
      if (grid) manager.resizeTab(tabId, grid.columns, grid.rows);
    };
    const observer = new ResizeObserver(fit);
    observer.observe(box);
    // Measured again once the monospace face has loaded, as its cell differs from the fallback's.
    void document.fonts?.ready.then(() => {
      cell = null;
      fit();
    });
    return () => observer.disconnect();
  }, [boxRef, manager, tabId]);
}
