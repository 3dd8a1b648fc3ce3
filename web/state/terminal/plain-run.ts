// Output that is nothing but lines of printable ASCII and colour changes, each line ended by
// CR LF: what `seq`, `yes`, a log or a coloured listing floods a terminal with. Written to a
// screen in its plainest state its effect is known in advance, so most of it can reach the
// transcript without the emulator.
import { applyColorChange, type CellWords } from "./cell-attribute-words";
import { endWithoutBlanks } from "./screen-row-reader";
import { BLANK_ROW, type RowPiece, type StyleRun } from "../transcript/transcript-row";

const CR = 0x0d;
const LF = 0x0a;
const ESC = 0x1b;
const SPACE = 0x20;
const TILDE = 0x7e;
const ESCAPE = "\x1b";
const OPEN_BRACKET = 0x5b;
/** A colour change, once the run is known to hold no other escape sequence. */
const COLOR_CHANGES = /\x1b\[[0-9;]*m/g;

/** Anything but printable ASCII. Its last index is only read right after a search. */
const SPECIAL = /[^\x20-\x7e]/g;

/** The index of the first character from `start` that is not printable ASCII; `stop` if none is before it. */
function nextSpecial(text: string, start: number, stop: number): number {
  SPECIAL.lastIndex = start;
  return SPECIAL.test(text) ? Math.min(SPECIAL.lastIndex - 1, stop) : stop;
}

/** Style text of cells with the given attribute words. */
export type StyleOf = (fg: number, bg: number) => string;

/**
 * Where the colour change starting with the ESC at `at` ends (the index after its final `m`),
 * once applied to `words`; -1 when what starts there is no colour change we can follow.
 */
function colorChangeEnd(text: string, at: number, end: number, words: CellWords): number {
  return at + 1 < end && text.charCodeAt(at + 1) === OPEN_BRACKET ? applyColorChange(text, at + 2, end, words) : -1;
}

/**
 * Where the last `count` complete lines of a plain run begin, after the CR LF that ends the line
 * before them; -1 when the run has no more than `count` complete lines.
 */
export function startOfLastLines(text: string, count: number): number {
  let cut = text.lastIndexOf("\r\n");
  for (let found = 0; found < count && cut >= 0; found++) cut = text.lastIndexOf("\r\n", cut - 1);
  return cut < 0 ? -1 : cut + 2;
}

const BLANK_PIECE: RowPiece = Object.freeze({ ...BLANK_ROW, continues: false });

function plainPiece(text: string, start: number, end: number): RowPiece {
  const stop = endWithoutBlanks(text, start, end);
  return stop === start ? BLANK_PIECE : { text: text.slice(start, stop), runs: null, continues: false };
}

/**
 * A coloured line of the run. Most rows of a flood are cut from the transcript before anyone
 * reads them, so its text and styles are made when first read.
 */
class ColoredLine implements RowPiece {
  readonly continues = false;
  private shownText: string | null = null;
  private styleRuns: readonly StyleRun[] | null | undefined;

  constructor(
    private readonly output: string,
    /** The line in the output, and the attribute words its first cell takes. */
    private readonly start: number,
    private readonly end: number,
    private readonly fg: number,
    private readonly bg: number,
    private readonly styleOf: StyleOf,
  ) {}

  get text(): string {
    if (this.shownText === null) {
      const visible = this.output.slice(this.start, this.end).replace(COLOR_CHANGES, "");
      this.shownText = visible.slice(0, endWithoutBlanks(visible, 0, visible.length));
    }
    return this.shownText;
  }

  get runs(): readonly StyleRun[] | null {
    if (this.styleRuns === undefined) this.styleRuns = this.readRuns();
    return this.styleRuns;
  }

  private readRuns(): readonly StyleRun[] | null {
    const { output, end, styleOf } = this;
    const length = this.text.length;
    const words: CellWords = { fg: this.fg, bg: this.bg };
    const runs: StyleRun[] = [];
    let style = "";
    let column = 0;
    for (let from = this.start; from < end && column < length; ) {
      let to = output.indexOf(ESCAPE, from);
      if (to < 0 || to > end) to = end;
      if (to > from) {
        const css = styleOf(words.fg, words.bg);
        if (css !== style) runs.push({ start: column, style: css });
        style = css;
      }
      column += to - from;
      from = to < end ? colorChangeEnd(output, to, end, words) : end;
    }
    return runs.length === 0 ? null : runs;
  }
}

/**
 * The rows the complete lines of `text` before `stop` make, as the screen reader would read
 * them from the emulator, when the text up to `stop` is a plain run: printable ASCII, CR LF
 * pairs and colour changes, starting and ending in the default colours. Blanks at a line's end
 * are dropped, and colours are styled as the screen reader styles the emulator's cells. Null
 * for text that is not a plain run.
 */
export function plainRows(text: string, stop: number, styleOf: StyleOf): RowPiece[] | null {
  const rows: RowPiece[] = [];
  const words: CellWords = { fg: 0, bg: 0 };
  let nextEscape = text.indexOf(ESCAPE);
  let start = 0;
  while (start < stop) {
    const fg = words.fg;
    const bg = words.bg;
    let end = nextSpecial(text, start, stop);
    const escapes = end === nextEscape;
    if (escapes) {
      // Stretches between colour changes are short: read code by code.
      for (; end < stop; end++) {
        const code = text.charCodeAt(end);
        if (code >= SPACE && code <= TILDE) continue;
        if (code === CR) break;
        if (code !== ESC) return null;
        const after = colorChangeEnd(text, end, stop, words);
        if (after < 0) return null;
        end = after - 1;
      }
      nextEscape = text.indexOf(ESCAPE, end);
    }
    if (end === stop) break; // the partial line at the end: the emulator writes it
    if (text.charCodeAt(end) !== CR || end + 1 >= stop || text.charCodeAt(end + 1) !== LF) return null;
    if (fg === 0 && bg === 0 && !escapes) rows.push(plainPiece(text, start, end));
    else rows.push(new ColoredLine(text, start, end, fg, bg, styleOf));
    start = end + 2;
  }
  return words.fg === 0 && words.bg === 0 ? rows : null;
}
