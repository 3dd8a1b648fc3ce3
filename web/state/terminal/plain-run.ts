// Output that is nothing but lines of printable ASCII and colour changes, each line ended by
// CR LF: what `seq`, `yes`, a log or a coloured listing floods a terminal with. Written to a
// screen in its plainest state its effect is known in advance, so most of it can reach the
// transcript without the emulator.
import { escapeHtml, escapeHtmlRange } from "../transcript/ansi-renderer";
import { applyColorChange, type CellWords } from "./cell-attribute-words";
import { endWithoutBlanks, type RenderedLine } from "./screen-line-markup";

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

const BLANK: RenderedLine = { text: "", html: "" };

function plainRow(text: string, start: number, end: number): RenderedLine {
  const stop = endWithoutBlanks(text, start, end);
  if (stop === start) return BLANK;
  const row = text.slice(start, stop);
  return { text: row, html: escapeHtml(row) };
}

/** Adds the rows a line without colours, `text[start, end)`, fills on a screen this wide. */
function pushPlainRows(rows: RenderedLine[], text: string, start: number, end: number, columns: number): void {
  if (end === start) rows.push(BLANK);
  for (let row = start; row < end; row += columns) rows.push(plainRow(text, row, Math.min(row + columns, end)));
}

const CLOSE_SPAN = "</span>";
/** Every character the markup escapes sorts at or below this one. */
const GREATER_THAN = 0x3e;

/** Room for this many styles' opening tags, found by their attribute words. */
const OPENING_SLOTS = 64;

/**
 * Builds a row's markup from its stretches, a run of equal style in one span. A listing's rows
 * take a few styles over and over, so each style's opening tag is kept by the attribute words
 * that make it, in slots found without a search.
 */
class RowMarkup {
  private html = "";
  private runOpening = "";
  private readonly slotFg = new Int32Array(OPENING_SLOTS);
  private readonly slotBg = new Int32Array(OPENING_SLOTS);
  private readonly slotOpening: (string | undefined)[] = new Array<string | undefined>(OPENING_SLOTS).fill(undefined);

  constructor(private readonly styleOf: StyleOf) {}

  add(output: string, from: number, to: number, fg: number, bg: number): void {
    const opening = this.opening(fg, bg);
    if (opening !== this.runOpening) {
      if (this.runOpening !== "") this.html += CLOSE_SPAN;
      this.html += opening;
      this.runOpening = opening;
    }
    // A listing's stretches are often one letter: the engine keeps those as shared strings.
    this.html += to - from === 1 && output.charCodeAt(from) > GREATER_THAN ? output[from]! : escapeHtmlRange(output, from, to);
  }

  take(): string {
    const html = this.runOpening === "" ? this.html : this.html + CLOSE_SPAN;
    this.html = "";
    this.runOpening = "";
    return html;
  }

  /** The opening tag of the style of cells with these words; "" for the default style. */
  private opening(fg: number, bg: number): string {
    const slot = (fg ^ (fg >>> 11) ^ (bg * 5) ^ (bg >>> 9)) & (OPENING_SLOTS - 1);
    const kept = this.slotOpening[slot];
    if (kept !== undefined && this.slotFg[slot] === fg && this.slotBg[slot] === bg) return kept;
    const css = this.styleOf(fg, bg);
    const opening = css === "" ? "" : `<span style="${css}">`;
    this.slotFg[slot] = fg;
    this.slotBg[slot] = bg;
    this.slotOpening[slot] = opening;
    return opening;
  }
}

/** A plain run's coloured lines, read again for a row's text and markup when they are asked for. */
class ColoredLines {
  private readonly words: CellWords = { fg: 0, bg: 0 };
  private readonly markup: RowMarkup;
  /** The last line whose text was asked for: a wrapped line's rows ask one after another. */
  private lastStart = -1;
  private lastVisible = "";

  constructor(
    private readonly output: string,
    styleOf: StyleOf,
  ) {
    this.markup = new RowMarkup(styleOf);
  }

  /** The text of the line `output[start, end)` without its colour changes. */
  visible(start: number, end: number): string {
    if (start !== this.lastStart) {
      this.lastStart = start;
      this.lastVisible = this.output.slice(start, end).replace(COLOR_CHANGES, "");
    }
    return this.lastVisible;
  }

  /**
   * The markup of columns `first` up to `stop` of the line `output[start, end)`, whose cells
   * start with the attribute words `fg` and `bg`.
   */
  rowMarkup(start: number, end: number, fg: number, bg: number, first: number, stop: number): string {
    const { output, words, markup } = this;
    words.fg = fg;
    words.bg = bg;
    let column = 0;
    let from = start;
    while (from < end && column < stop) {
      let to = output.indexOf(ESCAPE, from);
      if (to < 0 || to > end) to = end;
      const next = column + to - from;
      if (next > first && to > from) {
        markup.add(output, from + Math.max(0, first - column), from + Math.min(to - from, stop - column), words.fg, words.bg);
      }
      column = next;
      from = to < end ? colorChangeEnd(output, to, end, words) : end;
    }
    return markup.take();
  }
}

/**
 * A row of a coloured line. Most rows of a flood are cut from the transcript before anyone reads
 * them, so its text and markup are made when they are first read.
 */
class ColoredRow implements RenderedLine {
  private shownText: string | null = null;
  private markup: string | null = null;

  constructor(
    private lines: ColoredLines | null,
    /** The line in the output, and the attribute words its first cell takes. */
    private readonly start: number,
    private readonly end: number,
    private readonly fg: number,
    private readonly bg: number,
    /** The row's columns in the line, blanks at its end included. */
    private readonly first: number,
    private readonly last: number,
  ) {}

  get text(): string {
    if (this.shownText === null) {
      const visible = this.lines!.visible(this.start, this.end);
      this.shownText = visible.slice(this.first, endWithoutBlanks(visible, this.first, this.last));
    }
    return this.shownText;
  }

  get html(): string {
    if (this.markup === null) {
      const { start, end, fg, bg, first } = this;
      const stop = first + this.text.length;
      this.markup = stop === first ? "" : this.lines!.rowMarkup(start, end, fg, bg, first, stop);
      this.lines = null;
    }
    return this.markup;
  }
}

/** A coloured line, as its rows joined by line breaks, made when first read. */
class ColoredLine implements RenderedLine {
  private rows: RenderedLine[] | null = null;

  constructor(
    private readonly lines: ColoredLines,
    private readonly start: number,
    private readonly end: number,
    private readonly columns: number,
    /** The attribute words its first cell takes. */
    private readonly fg = 0,
    private readonly bg = 0,
  ) {}

  get text(): string {
    const rows = this.screenRows();
    return rows.length === 1 ? rows[0]!.text : rows.map((row) => row.text).join("\n");
  }

  get html(): string {
    const rows = this.screenRows();
    return rows.length === 1 ? rows[0]!.html : rows.map((row) => row.html).join("\n");
  }

  private screenRows(): RenderedLine[] {
    if (this.rows === null) {
      const { lines, start, end, columns, fg, bg } = this;
      const width = lines.visible(start, end).length;
      this.rows = width === 0 ? [BLANK] : [];
      for (let row = 0; row < width; row += columns) {
        this.rows.push(new ColoredRow(lines, start, end, fg, bg, row, Math.min(row + columns, width)));
      }
    }
    return this.rows;
  }
}

/** What a run of short plain lines may not hold: the marks of anything else. */
const NOT_PRINTABLE_OR_BREAK = /[^\x20-\x7e\r\n]/;
const LONE_BREAK = /\r(?!\n)|(?:^|[^\r])\n/;

/** Whether every line of the run fits the screen's width and has no blank at its end. */
function linesFitAsTheyStand(run: string, columns: number): boolean {
  let start = 0;
  for (let end = run.indexOf("\r\n"); end >= 0; start = end + 2, end = run.indexOf("\r\n", start)) {
    if (end - start > columns || (end > start && run.charCodeAt(end - 1) === SPACE)) return false;
  }
  return true;
}

/**
 * Short plain lines as one entry. Most of a flood is cut from the transcript unread, so the
 * text, the lines joined by line breaks, and its markup are made when first read.
 */
class ShortPlainLines implements RenderedLine {
  private joined: string | null = null;
  private markup: string | null = null;

  constructor(private readonly run: string) {}

  get text(): string {
    return (this.joined ??= this.run.slice(0, -2).replaceAll("\r\n", "\n"));
  }

  get html(): string {
    return (this.markup ??= escapeHtml(this.text));
  }
}

/**
 * The rows of `text` before `stop` as one entry, their texts joined by line breaks, when they
 * are all plain lines no wider than the screen and without blanks at their ends: what `seq`,
 * `yes` and many logs flood a terminal with. Each line is then its row as it stands, so the run
 * is joined by the engine in one step instead of row by row. Null for any other text.
 */
function shortPlainLines(text: string, columns: number, stop: number): RenderedLine | null {
  const run = text.slice(0, stop);
  if (!run.endsWith("\r\n") || NOT_PRINTABLE_OR_BREAK.test(run) || LONE_BREAK.test(run)) return null;
  return linesFitAsTheyStand(run, columns) ? new ShortPlainLines(run) : null;
}

/** A parameter of 0 to 255 that an extended colour takes, of at most three digits. */
const BYTE = String.raw`(?:\d{0,2}|1\d\d|2[0-4]\d|25[0-5])`;
/** A parameter that sets what a cell's attribute words model: reset, bold, dim, italic, inverse, strikethrough, the 16 colours. */
const ATTRIBUTE = String.raw`(?:0{0,3}|0{0,2}[12379]|0?(?:2[2379]|3[0-79]|4[0-79]|9[0-7])|10[0-7])`;
/** A 256-colour or true colour. */
const EXTENDED = String.raw`(?:0?[34]8;(?:0{0,2}5;${BYTE}|0{0,2}2;${BYTE};${BYTE};${BYTE}))`;
const COLOR_CHANGE = String.raw`\x1b\[(?:${EXTENDED}|${ATTRIBUTE})(?:;(?:${EXTENDED}|${ATTRIBUTE})){0,5}m`;
/**
 * One line of printable ASCII and colour changes that `applyColorChange` follows, up to and
 * with its CR LF; some it follows (many parameters, zeros before a colour's byte) are left out.
 * Written as stretches between colour changes, each of which starts with an ESC, so that a
 * line that does not match is given up on in time linear in its length.
 */
const COLORED_LINE = new RegExp(String.raw`[\x20-\x7e]*(?:${COLOR_CHANGE}[\x20-\x7e]*)*\r\n`, "y");

const DIGIT_0 = 0x30;
const SGR_FINAL = 0x6d;

/** Whether the colour change at `at` is ESC [ m or ESC [ 0 m, after which the colours are the default whatever they were. */
function isReset(text: string, at: number): boolean {
  const next = text.charCodeAt(at + 2);
  return text.charCodeAt(at + 1) === OPEN_BRACKET && (next === SGR_FINAL || (next === DIGIT_0 && text.charCodeAt(at + 3) === SGR_FINAL));
}

/**
 * The rows of a plain run whose coloured lines each end with a reset, as a coloured listing's,
 * a search's or a compiler's lines do: every line then starts in the default colours, and what a
 * line's colour changes do is read only if the line is. Null when a line is anything else.
 */
function linesEndingInDefaults(text: string, columns: number, stop: number, styleOf: StyleOf): RenderedLine[] | null {
  const rows: RenderedLine[] = [];
  let colored: ColoredLines | null = null;
  let nextEscape = text.indexOf(ESCAPE);
  for (let start = 0; start < stop; ) {
    COLORED_LINE.lastIndex = start;
    // A line that goes on past `stop` is the emulator's to write.
    if (!COLORED_LINE.test(text) || COLORED_LINE.lastIndex > stop) return null;
    const end = COLORED_LINE.lastIndex - 2;
    if (nextEscape < 0 || nextEscape > end) {
      pushPlainRows(rows, text, start, end, columns);
    } else {
      if (!isReset(text, text.lastIndexOf(ESCAPE, end))) return null;
      rows.push(new ColoredLine((colored ??= new ColoredLines(text, styleOf)), start, end, columns));
      nextEscape = text.indexOf(ESCAPE, end);
    }
    start = end + 2;
  }
  return rows;
}

/**
 * The screen rows the complete lines of `text` before `stop` fill, as the emulator's rows read,
 * when the text up to `stop` is a plain run: printable ASCII, CR LF pairs and colour changes,
 * starting and ending in the default colours. A line longer than the screen is wide wraps onto
 * further rows, blanks at a row's end are dropped, and colours are styled as the screen reader
 * styles the emulator's cells. A run of short plain lines comes as one entry, its rows joined by
 * line breaks. Answers null for text that is not a plain run.
 */
export function plainRows(text: string, columns: number, stop: number, styleOf: StyleOf): RenderedLine[] | null {
  const short = shortPlainLines(text, columns, stop);
  if (short !== null) return [short];
  const ending = linesEndingInDefaults(text, columns, stop, styleOf);
  if (ending !== null) return ending;
  const rows: RenderedLine[] = [];
  const words: CellWords = { fg: 0, bg: 0 };
  let colored: ColoredLines | null = null;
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
    if (fg === 0 && bg === 0 && !escapes) pushPlainRows(rows, text, start, end, columns);
    else rows.push(new ColoredLine((colored ??= new ColoredLines(text, styleOf)), start, end, columns, fg, bg));
    start = end + 2;
  }
  return words.fg === 0 && words.bg === 0 ? rows : null;
}
