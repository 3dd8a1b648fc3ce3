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

/**
 * Columns `start` up to `end` of a row, without the blanks at its right end. `cell` is a scratch
 * cell the caller reuses across rows (`buffer.getNullCell()`), so a flood allocates none per cell.
 */
export function renderScreenLine(line: IBufferLine, cell: IBufferCell, start = 0, end = line.length): RenderedLine {
  // Spaces a program wrote at the end of a row are as invisible as cells it never wrote.
  const text = line.translateToString(true, start, end).trimEnd();
  if (text === "") return { text, html: "" };
  const style = defaultStyle();
  let html = "";
  let run = "";
  let runCss = "";
  let shown = 0;
  for (let column = start; column < end && shown < text.length; column++) {
    line.getCell(column, cell);
    const width = cell.getWidth();
    if (width === 0) continue; // the right half of a wide character
    const chars = cell.getChars() || " ";
    shown += chars.length;
    const css = cssOf(cell, style);
    if (css !== runCss) {
      html += wrap(run, runCss);
      run = "";
      runCss = css;
    }
    run += chars;
  }
  html += wrap(run, runCss);
  return { text, html };
}

function wrap(run: string, css: string): string {
  if (run === "") return "";
  const escaped = escapeHtml(run);
  return css === "" ? escaped : `<span style="${css}">${escaped}</span>`;
}
