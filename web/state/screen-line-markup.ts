// The transcript's text and markup of one row of the emulator's screen. Cell attributes become
// the output renderer's styles and palette, so output looks the same whichever way it came in;
// every character is escaped, and the style attribute holds only colours we format ourselves.
import type { IBufferCell, IBufferLine } from "@xterm/xterm";
import { ANSI_PALETTE, defaultStyle, escapeHtml, hasStyle, styleToCss, type TextStyle } from "./ansi-renderer";

export interface RenderedLine {
  text: string;
  html: string;
}

// Inverse video with the default colours swaps the page's own text and background colours.
const DEFAULT_FOREGROUND = "var(--text-primary)";
const DEFAULT_BACKGROUND = "var(--bg)";

function hex(value: number): string {
  return "#" + (value & 0xffffff).toString(16).padStart(6, "0");
}

function foregroundOf(cell: IBufferCell): string | null {
  if (cell.isFgRGB()) return hex(cell.getFgColor());
  if (cell.isFgPalette()) return ANSI_PALETTE[cell.getFgColor() & 0xff] ?? null;
  return null;
}

function backgroundOf(cell: IBufferCell): string | null {
  if (cell.isBgRGB()) return hex(cell.getBgColor());
  if (cell.isBgPalette()) return ANSI_PALETTE[cell.getBgColor() & 0xff] ?? null;
  return null;
}

function cssOf(cell: IBufferCell, style: TextStyle): string {
  if (cell.isAttributeDefault()) return "";
  let fg = foregroundOf(cell);
  let bg = backgroundOf(cell);
  if (cell.isInverse()) {
    const swapped = fg;
    fg = bg ?? DEFAULT_BACKGROUND;
    bg = swapped ?? DEFAULT_FOREGROUND;
  }
  style.fg = fg;
  style.bg = bg;
  style.bold = cell.isBold() !== 0;
  style.dim = cell.isDim() !== 0;
  style.italic = cell.isItalic() !== 0;
  style.underline = cell.isUnderline() !== 0;
  style.strikethrough = cell.isStrikethrough() !== 0;
  return hasStyle(style) ? styleToCss(style) : "";
}

const SPACE = 32;

/**
 * Columns `start` up to `end` of a row, without the blanks at its right end. `cell` is a scratch
 * cell the caller reuses across rows (`buffer.getNullCell()`). Cells are only compared by their
 * numbers; text is taken a run of equal style at a time, so a plain row costs one string.
 */
export function renderScreenLine(line: IBufferLine, cell: IBufferCell, start = 0, end = line.length): RenderedLine {
  let last = Math.min(end, line.length) - 1;
  for (; last >= start; last--) {
    line.getCell(last, cell);
    const code = cell.getCode();
    // Spaces a program wrote at the end of a row are as invisible as cells it never wrote.
    if (code !== 0 && code !== SPACE) break;
    if (cell.getWidth() === 0) continue;
  }
  if (last < start) return { text: "", html: "" };
  const stop = last + 1;
  const style = defaultStyle();
  let text = "";
  let html = "";
  let runStart = start;
  let runCss = "";
  let fgMode = -1;
  let fg = -1;
  let bgMode = -1;
  let bg = -1;
  let flags = -1;
  for (let column = start; column < stop; column++) {
    line.getCell(column, cell);
    if (cell.getWidth() === 0) continue; // the right half of a wide character
    let css: string;
    if (cell.isAttributeDefault()) {
      css = "";
      fgMode = -1;
    } else {
      const cellFlags =
        cell.isBold() | (cell.isDim() << 1) | (cell.isItalic() << 2) | (cell.isUnderline() << 3) |
        (cell.isInverse() << 4) | (cell.isStrikethrough() << 5);
      if (
        cell.getFgColorMode() === fgMode && cell.getFgColor() === fg &&
        cell.getBgColorMode() === bgMode && cell.getBgColor() === bg && cellFlags === flags
      ) {
        continue;
      }
      fgMode = cell.getFgColorMode();
      fg = cell.getFgColor();
      bgMode = cell.getBgColorMode();
      bg = cell.getBgColor();
      flags = cellFlags;
      css = cssOf(cell, style);
    }
    if (css === runCss) continue;
    const run = line.translateToString(false, runStart, column);
    text += run;
    html += wrap(run, runCss);
    runStart = column;
    runCss = css;
  }
  const run = line.translateToString(false, runStart, stop);
  text += run;
  html += wrap(run, runCss);
  return { text, html };
}

function wrap(run: string, css: string): string {
  if (run === "") return "";
  const escaped = escapeHtml(run);
  return css === "" ? escaped : `<span style="${css}">${escaped}</span>`;
}
