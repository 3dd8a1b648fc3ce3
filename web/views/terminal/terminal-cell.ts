// The live terminal's type and the cell it gives, from which a pane's columns and rows follow.
// A full-screen program draws its last rows at the foot of the grid it is told, so the grid must
// be exactly what the box shows: the cell is the emulator's own, or measured as it measures it.

export const TERMINAL_FONT_SIZE = 13;
export const TERMINAL_LINE_HEIGHT = 1.2;
/** Room kept between the pane's edges and the emulator's first row and column. */
export const TERMINAL_INSET = { top: 4, left: 6 };
/** The emulator's vertical scroll bar lies over its right edge; no column is drawn under it. */
export const TERMINAL_SCROLL_BAR_WIDTH = 14;
const FALLBACK_FONT_FAMILY = "monospace";

export interface CellSize {
  width: number;
  height: number;
}

/** The monospace family of the page's style sheet, which the emulator is given too. */
export function terminalFontFamily(): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue("--font-mono").trim();
  return value === "" ? FALLBACK_FONT_FAMILY : value;
}

/**
 * One character's advance and the font's height: from the font's metrics where the engine
 * gives them, else from a laid-out run of characters. The emulator takes the same two roads.
 */
function measureCharacter(inside: HTMLElement, family: string): CellSize | null {
  if (typeof OffscreenCanvas !== "undefined") {
    const context = new OffscreenCanvas(100, 100).getContext("2d");
    if (context) {
      context.font = `${TERMINAL_FONT_SIZE}px ${family}`;
      const metrics = context.measureText("W");
      if ("fontBoundingBoxAscent" in metrics && "fontBoundingBoxDescent" in metrics) {
        return { width: metrics.width, height: metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent };
      }
    }
  }
  const probe = document.createElement("span");
  probe.className = "terminal-cell-probe";
  probe.style.fontFamily = family;
  probe.style.fontSize = TERMINAL_FONT_SIZE + "px";
  probe.textContent = "W".repeat(32);
  inside.appendChild(probe);
  const size = { width: probe.offsetWidth / 32, height: probe.offsetHeight };
  probe.remove();
  return size;
}

/** The cell a character of this size gives at the line height, in whole device pixels as drawn. */
export function cellOfCharacter(character: CellSize, devicePixelRatio: number): CellSize {
  const deviceHeight = Math.floor(Math.ceil(character.height * devicePixelRatio) * TERMINAL_LINE_HEIGHT);
  return { width: character.width, height: deviceHeight / devicePixelRatio };
}

/** Measures the cell an emulator not yet opened would draw, in the given element's document. */
export function measureCell(inside: HTMLElement): CellSize | null {
  const character = measureCharacter(inside, terminalFontFamily());
  if (!character || !(character.width > 0) || !(character.height > 0)) return null;
  return cellOfCharacter(character, window.devicePixelRatio || 1);
}

/** Columns and rows that fit a pane's box; null when the box is too small to hold a terminal. */
export function gridFor(width: number, height: number, cell: CellSize): { columns: number; rows: number } | null {
  const columns = Math.floor((width - TERMINAL_INSET.left - TERMINAL_SCROLL_BAR_WIDTH) / cell.width);
  const rows = Math.floor((height - TERMINAL_INSET.top) / cell.height);
  if (columns < 2 || rows < 2) return null;
  return { columns, rows };
}
