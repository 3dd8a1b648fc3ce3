// The transcript's text and styles of one row of the emulator's screen. Cell attributes become
// CSS declarations we format ourselves, from the transcript's palette.
import type { IBufferCell, IBufferLine } from "@xterm/xterm";
import { drawnWords, WordsStyle, type CellStyle, type CellWords } from "./cell-attribute-words";
import { ANSI_PALETTE, defaultStyle, hasStyle, styleToCss, type TextStyle } from "../transcript/text-style";
import { BLANK_ROW, type RowPiece, type StyleRun } from "../transcript/transcript-row";

/**
 * Where `text[start, end)` ends without the spaces at its end: spaces a program wrote at the end
 * of a row are as invisible as cells it never wrote.
 */
export function endWithoutBlanks(text: string, start: number, end: number): number {
  let stop = end;
  while (stop > start && text.charCodeAt(stop - 1) === SPACE) stop--;
  return stop;
}

// Inverse video with the default colours swaps the page's own text and background colours.
export const DEFAULT_FOREGROUND = "var(--text-primary)";
export const DEFAULT_BACKGROUND = "var(--bg)";

/** Rows printable ASCII only: one column per character, so the text's length gives its columns. */
const NARROW_TEXT = /^[\x20-\x7e]*$/;
const BLANK_PIECE: RowPiece = Object.freeze({ ...BLANK_ROW, continues: false });
const CONTINUING_BLANK: RowPiece = Object.freeze({ ...BLANK_ROW, continues: true });
const SPACE = 32;
/** True-colour output can name millions of styles; the cache starts over past this many. */
const STYLE_CACHE_LIMIT = 4096;

function hex(value: number): string {
  return "#" + (value & 0xffffff).toString(16).padStart(6, "0");
}

function foregroundOf(cell: CellStyle): string | null {
  if (cell.isFgRGB()) return hex(cell.getFgColor());
  if (cell.isFgPalette()) return ANSI_PALETTE[cell.getFgColor() & 0xff] ?? null;
  return null;
}

function backgroundOf(cell: CellStyle): string | null {
  if (cell.isBgRGB()) return hex(cell.getBgColor());
  if (cell.isBgPalette()) return ANSI_PALETTE[cell.getBgColor() & 0xff] ?? null;
  return null;
}

function cssOf(cell: CellStyle): string {
  if (cell.isAttributeDefault()) return "";
  const style: TextStyle = defaultStyle();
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
 * Reads rows of one emulator's buffer. Every row of a flood passes through here, so a row costs
 * one string for its text and, when it has no colours, one escape for its markup; coloured rows
 * add a string per run of equal style, with the run's style looked up rather than formatted.
 */
export class ScreenLineReader {
  /**
   * Style text by two attribute words (`CellWords`): foreground word, then background word.
   * Comparing a cell's words with the last ones finds where a run of equal style ends.
   */
  private readonly styles = new Map<number, Map<number, string>>();
  private styleCount = 0;
  private readonly wordsStyle = new WordsStyle();
  /** The words of the cell last read, as far as the transcript draws it. */
  private readonly drawn: CellWords = { fg: 0, bg: 0 };

  /** `cell` is a scratch cell reused for every row (`buffer.getNullCell()`). */
  constructor(private readonly cell: IBufferCell) {}

  /**
   * Columns `start` up to `end` of a row, without the blanks at its right end unless the line
   * goes on in the next row (`wrapsOn`): blanks at the wrap are characters of the line.
   */
  render(line: IBufferLine, start = 0, end = line.length, wrapsOn = false): RowPiece {
    const continues = start === 0 && line.isWrapped;
    let text = line.translateToString(!wrapsOn, start, end);
    if (!wrapsOn) text = text.slice(0, endWithoutBlanks(text, 0, text.length));
    if (text === "") return continues ? CONTINUING_BLANK : BLANK_PIECE;
    let stop: number;
    if (NARROW_TEXT.test(text)) {
      stop = start + text.length;
    } else {
      stop = wrapsOn ? end : this.inkEnd(line, start, end);
      text = line.translateToString(false, start, stop);
    }
    const cell = this.cell;
    let column = start;
    for (; column < stop; column++) {
      line.getCell(column, cell);
      if (!cell.isAttributeDefault()) break;
    }
    if (column === stop) return { text, runs: null, continues };
    return this.styledRow(line, start, stop, continues);
  }

  /** The column after the last one holding a visible character. */
  private inkEnd(line: IBufferLine, start: number, end: number): number {
    const cell = this.cell;
    let last = Math.min(end, line.length) - 1;
    for (; last >= start; last--) {
      line.getCell(last, cell);
      const code = cell.getCode();
      if (code !== 0 && code !== SPACE) break;
    }
    return last < start ? start : last + 1 + Math.max(0, cell.getWidth() - 1);
  }

  private styledRow(line: IBufferLine, start: number, stop: number, continues: boolean): RowPiece {
    const cell = this.cell;
    const drawn = this.drawn;
    let text = "";
    const runs: StyleRun[] = [];
    let runStart = start;
    let runCss = "";
    let fg = 0;
    let bg = 0;
    for (let column = start; column < stop; column++) {
      line.getCell(column, cell);
      if (cell.getWidth() === 0) continue; // the right half of a wide character
      const words = drawnWords(cell, drawn);
      if (words.fg === fg && words.bg === bg) continue;
      fg = words.fg;
      bg = words.bg;
      const css = this.styleOf(cell, fg, bg);
      if (css === runCss) continue;
      text += line.translateToString(false, runStart, column);
      runs.push({ start: text.length, style: css });
      runStart = column;
      runCss = css;
    }
    text += line.translateToString(false, runStart, stop);
    return { text, runs: runs.length === 0 ? null : runs, continues };
  }

  /** The style text of cells with these attribute words. */
  readonly styleOfWords = (fg: number, bg: number): string => {
    this.wordsStyle.fg = fg;
    this.wordsStyle.bg = bg;
    return this.styleOf(this.wordsStyle, fg, bg);
  };

  private styleOf(cell: CellStyle, fg: number, bg: number): string {
    let byBackground = this.styles.get(fg);
    const known = byBackground?.get(bg);
    if (known !== undefined) return known;
    if (this.styleCount >= STYLE_CACHE_LIMIT) {
      this.styles.clear();
      this.styleCount = 0;
      byBackground = undefined;
    }
    if (!byBackground) {
      byBackground = new Map();
      this.styles.set(fg, byBackground);
    }
    const css = cssOf(cell);
    byBackground.set(bg, css);
    this.styleCount += 1;
    return css;
  }
}
