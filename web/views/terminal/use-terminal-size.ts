import { useEffect, type RefObject } from "react";
import { resizeEmulator } from "../../state/tabs/session-emulator";
import type { TabSession } from "../../state/tabs/tab-session";
import { renderedCell } from "../../state/terminal/xterm-internals";
import { gridFor, measureCell, type CellSize } from "./terminal-cell";

/**
 * Keeps the tab's terminal as many columns and rows as the pane's box holds. The box follows
 * every layout change around it (the chips, the queue, a composer that grows with its draft),
 * and the grid is fitted again whenever the live terminal opens or closes, since the opened
 * emulator's own cell is then the one that counts.
 */
export function useTerminalSize(boxRef: RefObject<HTMLElement | null>, session: TabSession | undefined, live: boolean): void {
  useEffect(() => {
    const box = boxRef.current;
    if (!box || !session || typeof ResizeObserver === "undefined") return;
    let measured: CellSize | null = null;
    const fit = () => {
      const terminal = session.terminal.screen.terminal;
      const cell = (live && terminal ? renderedCell(terminal) : null) ?? (measured ??= measureCell(box));
      if (!cell) return;
      const grid = gridFor(box.clientWidth, box.clientHeight, cell);
      if (grid) resizeEmulator(session, grid.columns, grid.rows);
    };
    // Its first call comes once the box is laid out, after an opening emulator has measured itself.
    const observer = new ResizeObserver(fit);
    observer.observe(box);
    // Measured again once the monospace face has loaded, as its cell differs from the fallback's.
    let current = true;
    void document.fonts?.ready.then(() => {
      if (!current) return;
      measured = null;
      fit();
    });
    return () => {
      current = false;
      observer.disconnect();
    };
  }, [boxRef, session, live]);
}
