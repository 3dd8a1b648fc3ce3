// The live terminal's type size, and the cell it gives, from which a pane's columns and rows follow.
export const TERMINAL_FONT_SIZE = 13;
export const TERMINAL_LINE_HEIGHT = 1.2;

export interface CellSize {
  width: number;
  height: number;
}

/** Measures one cell of the monospace font at the terminal's size, in the given element's document. */
export function measureCell(inside: HTMLElement): CellSize | null {
  const probe = document.createElement("span");
  probe.className = "terminal-cell-probe";
  probe.style.fontSize = TERMINAL_FONT_SIZE + "px";
  probe.textContent = "W".repeat(50);
  inside.appendChild(probe);
  const box = probe.getBoundingClientRect();
  probe.remove();
  if (box.width === 0) return null;
  return { width: box.width / 50, height: Math.ceil(TERMINAL_FONT_SIZE * TERMINAL_LINE_HEIGHT) };
}

/** Columns and rows that fit a box; null when the box is too small to hold a terminal. */
export function gridFor(width: number, height: number, cell: CellSize): { columns: number; rows: number } | null {
  const columns = Math.floor(width / cell.width);
  const rows = Math.floor(height / cell.height);
  if (columns < 2 || rows < 2) return null;
  return { columns, rows };
}
