// Terminal output to transcript text. Output is untrusted: the markup holds only escaped text,
// opening spans whose style comes from `styleToCss`, and "</span>".

export interface TextStyle {
  fg: string | null;
  bg: string | null;
  bold: boolean;
  dim: boolean;
  italic: boolean;
  underline: boolean;
  strikethrough: boolean;
}

export function defaultStyle(): TextStyle {
  return { fg: null, bg: null, bold: false, dim: false, italic: false, underline: false, strikethrough: false };
}

export function hasStyle(style: TextStyle): boolean {
  return (
    style.fg !== null ||
    style.bg !== null ||
    style.bold ||
    style.dim ||
    style.italic ||
    style.underline ||
    style.strikethrough
  );
}

export const ANSI_STANDARD_COLORS: readonly string[] = Object.freeze([
  "#000000", "#cc0000", "#00cc00", "#cccc00", "#0000cc", "#cc00cc", "#00cccc", "#cccccc",
]);

export const ANSI_BRIGHT_COLORS: readonly string[] = Object.freeze([
  "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
]);

/** Lower-case hex padded to two digits; no range check, so 256 gives "100". */
function hexByte(value: number): string {
  return value.toString(16).padStart(2, "0");
}

function buildPalette(): readonly string[] {
  const palette = [...ANSI_STANDARD_COLORS, ...ANSI_BRIGHT_COLORS];
  const level = (v: number) => (v === 0 ? 0 : 40 * v + 55);
  for (let r = 0; r < 6; r++) {
    for (let g = 0; g < 6; g++) {
      for (let b = 0; b < 6; b++) palette.push("#" + hexByte(level(r)) + hexByte(level(g)) + hexByte(level(b)));
    }
  }
  for (let k = 0; k < 24; k++) {
    const grey = hexByte(10 * k + 8);
    palette.push("#" + grey + grey + grey);
  }
  return Object.freeze(palette);
}

export const ANSI_PALETTE: readonly string[] = buildPalette();

export function escapeHtml(text: string): string {
  return escapeHtmlRange(text, 0, text.length);
}

/** Shorter ranges, such as the single coloured letters of a listing, are read code by code. */
const SHORT_RANGE = 16;

/** `text` from `start` to `end`, escaped. */
export function escapeHtmlRange(text: string, start: number, end: number): string {
  return end - start < SHORT_RANGE ? escapeByCodes(text, start, end) : escapeBySearch(text.slice(start, end));
}

const AMPERSAND = 38;
const LESS_THAN = 60;
const GREATER_THAN = 62;

function entityFor(code: number): string | null {
  if (code > GREATER_THAN) return null; // the usual case: every special character sorts at or below ">"
  if (code === AMPERSAND) return "&amp;";
  if (code === LESS_THAN) return "&lt;";
  if (code === GREATER_THAN) return "&gt;";
  return null;
}

function escapeByCodes(text: string, start: number, end: number): string {
  let escaped = "";
  let copiedTo = start;
  for (let i = start; i < end; i++) {
    const entity = entityFor(text.charCodeAt(i));
    if (entity === null) continue;
    escaped += text.slice(copiedTo, i) + entity;
    copiedTo = i + 1;
  }
  return escaped + text.slice(copiedTo, end);
}

const SPECIAL_CHARACTERS = ["&", "<", ">"] as const;
const ENTITIES = ["&amp;", "&lt;", "&gt;"] as const;

/**
 * Escapes by searching for each special character with indexOf, which the engine runs many times
 * faster than a loop over character codes: text without any costs three searches and no copy.
 */
function escapeBySearch(text: string): string {
  // Where each special character next occurs; each position only moves forward.
  const next = SPECIAL_CHARACTERS.map((special) => text.indexOf(special));
  let escaped = "";
  let copiedTo = 0;
  for (let which = nearest(next); which >= 0; which = nearest(next)) {
    const at = next[which]!;
    escaped += text.slice(copiedTo, at) + ENTITIES[which];
    copiedTo = at + 1;
    next[which] = text.indexOf(SPECIAL_CHARACTERS[which]!, copiedTo);
  }
  return copiedTo === 0 ? text : escaped + text.slice(copiedTo);
}

/** Index of the smallest position that is not -1, or -1 when all are. */
function nearest(positions: readonly number[]): number {
  let found = -1;
  for (let i = 0; i < positions.length; i++) {
    if (positions[i]! >= 0 && (found < 0 || positions[i]! < positions[found]!)) found = i;
  }
  return found;
}

export function styleToCss(style: TextStyle): string {
  const declarations: string[] = [];
  if (style.fg !== null) declarations.push("color:" + style.fg);
  if (style.bg !== null) declarations.push("background:" + style.bg);
  if (style.bold) declarations.push("font-weight:bold");
  if (style.dim) declarations.push("opacity:0.6");
  if (style.italic) declarations.push("font-style:italic");
  if (style.underline && style.strikethrough) declarations.push("text-decoration:underline line-through");
  else if (style.underline) declarations.push("text-decoration:underline");
  else if (style.strikethrough) declarations.push("text-decoration:line-through");
  return declarations.join(";");
}

/** Applies SGR codes to `style` in place. */
export function applySgr(codes: readonly number[], style: TextStyle): void {
  applyFirstSgrCodes(codes, codes.length, style);
}

/** Applies the first `count` of `codes`: the renderer reuses one array for every sequence. */
function applyFirstSgrCodes(codes: readonly number[], count: number, style: TextStyle): void {
  let i = 0;
  while (i < count) {
    const code = codes[i]!;
    if (code === 38 || code === 48) {
      const mode = codes[i + 1];
      const remaining = count - i - 1;
      if (mode === 5 && remaining >= 2) {
        const index = codes[i + 2]!;
        if (Number.isInteger(index) && index >= 0 && index < 256) setColor(style, code, ANSI_PALETTE[index]!);
        i += 3;
        continue;
      }
      if (mode === 2 && remaining >= 4) {
        const r = codes[i + 2]!;
        const g = codes[i + 3]!;
        const b = codes[i + 4]!;
        if (isColorComponent(r) && isColorComponent(g) && isColorComponent(b)) {
          setColor(style, code, "#" + hexByte(r) + hexByte(g) + hexByte(b));
        }
        i += 5;
        continue;
      }
      i += 1;
      continue;
    }
    applySingle(code, style);
    i += 1;
  }
}

/**
 * Only non-negative integers make a colour of hex digits; anything else a caller might pass would
 * put other characters into the style attribute.
 */
function isColorComponent(value: number): boolean {
  return Number.isSafeInteger(value) && value >= 0;
}

function setColor(style: TextStyle, code: number, color: string): void {
  if (code === 38) style.fg = color;
  else style.bg = color;
}

function resetStyle(style: TextStyle): void {
  style.fg = null;
  style.bg = null;
  style.bold = false;
  style.dim = false;
  style.italic = false;
  style.underline = false;
  style.strikethrough = false;
}

function applySingle(code: number, style: TextStyle): void {
  if (code === 0) resetStyle(style);
  else if (code === 1) style.bold = true;
  else if (code === 2) style.dim = true;
  else if (code === 3) style.italic = true;
  else if (code === 4) style.underline = true;
  else if (code === 9) style.strikethrough = true;
  else if (code === 22) {
    style.bold = false;
    style.dim = false;
  } else if (code === 23) style.italic = false;
  else if (code === 24) style.underline = false;
  else if (code === 29) style.strikethrough = false;
  else if (code >= 30 && code <= 37) style.fg = ANSI_STANDARD_COLORS[code - 30]!;
  else if (code === 39) style.fg = null;
  else if (code >= 40 && code <= 47) style.bg = ANSI_STANDARD_COLORS[code - 40]!;
  else if (code === 49) style.bg = null;
  else if (code >= 90 && code <= 97) style.fg = ANSI_BRIGHT_COLORS[code - 90]!;
  else if (code >= 100 && code <= 107) style.bg = ANSI_BRIGHT_COLORS[code - 100]!;
}

const ESC = 27;
const ESC_CHARACTER = "\x1b";
const BEL = 7;
const LEFT_BRACKET = 91; // "["
const RIGHT_BRACKET = 93; // "]"
const BACKSLASH = 92;
const LEFT_PAREN = 40; // "("
const DIGIT_ZERO = 48;
const DIGIT_NINE = 57;
const SEMICOLON = 59;
const QUESTION_MARK = 63;
const LOWER_M = 109;

function isParameterChar(code: number): boolean {
  return (code >= DIGIT_ZERO && code <= DIGIT_NINE) || code === SEMICOLON || code === QUESTION_MARK;
}

/** Index of the first character from `from` on that is not a parameter character, or the text's length. */
function endOfParameters(text: string, from: number): number {
  let end = from;
  while (end < text.length && isParameterChar(text.charCodeAt(end))) end++;
  return end;
}

/**
 * Writes into `codes` the SGR codes of the parameters between `start` and `end` and returns
 * their number: an empty piece is 0 (so no parameters at all is a reset), and a piece holding "?"
 * gives no code. A piece too long to be an exact integer gives no code either.
 */
function readSgrCodes(text: string, start: number, end: number, codes: number[]): number {
  let count = 0;
  let value = 0;
  let usable = true;
  for (let i = start; i <= end; i++) {
    const code = i < end ? text.charCodeAt(i) : SEMICOLON;
    if (code === SEMICOLON) {
      if (usable) codes[count++] = value;
      value = 0;
      usable = true;
    } else if (code === QUESTION_MARK) {
      usable = false;
    } else if (usable) {
      value = value * 10 + (code - DIGIT_ZERO);
      if (value > Number.MAX_SAFE_INTEGER) usable = false;
    }
  }
  return count;
}

/** Index just past the BEL or ESC "\" that ends an operating-system command, or the text's end. */
function skipOperatingSystemCommand(text: string, from: number): number {
  for (let i = from; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === BEL) return i + 1;
    if (code === ESC && text.charCodeAt(i + 1) === BACKSLASH) return i + 2;
  }
  return text.length;
}

/** Bit per style flag; with the two colours it tells the opening tags apart. */
function flagBits(style: TextStyle): number {
  return (
    (style.bold ? 1 : 0) |
    (style.dim ? 2 : 0) |
    (style.italic ? 4 : 0) |
    (style.underline ? 8 : 0) |
    (style.strikethrough ? 16 : 0)
  );
}

/**
 * Opening tags by style: coloured output repeats a few styles many times, so each tag is built
 * once per render.
 */
class OpenTagCache {
  private readonly byForeground = new Map<string | null, Map<string | null, string[]>>();

  tagFor(style: TextStyle): string {
    let byBackground = this.byForeground.get(style.fg);
    if (byBackground === undefined) {
      byBackground = new Map();
      this.byForeground.set(style.fg, byBackground);
    }
    let byFlags = byBackground.get(style.bg);
    if (byFlags === undefined) {
      byFlags = [];
      byBackground.set(style.bg, byFlags);
    }
    const flags = flagBits(style);
    return (byFlags[flags] ??= '<span style="' + styleToCss(style) + '">');
  }
}

/**
 * Collects the markup of one render. Text between two SGR sequences is one stretch: escaped, and
 * inside one span of the style current at its start when that style has attributes.
 */
class MarkupBuilder {
  // Concatenated rather than collected in an array and joined: the engine keeps the pieces as a
  // rope and copies them once, when the markup is first read, and joining arrays of tens of
  // thousands of pieces measured several times slower.
  private markup = "";
  private stretchStarted = false;
  private spanOpen = false;
  private readonly style = defaultStyle();
  private readonly openTags = new OpenTagCache();
  private readonly codes: number[] = [];

  addText(text: string, start: number, end: number): void {
    if (start >= end) return;
    if (!this.stretchStarted) this.startStretch();
    this.markup += escapeHtmlRange(text, start, end);
  }

  /** Applies the SGR sequence whose parameters lie between `start` and `end`. */
  applySgr(text: string, start: number, end: number): void {
    this.endStretch();
    const count = readSgrCodes(text, start, end, this.codes);
    applyFirstSgrCodes(this.codes, count, this.style);
  }

  finish(): string {
    this.endStretch();
    return this.markup;
  }

  private startStretch(): void {
    this.stretchStarted = true;
    if (hasStyle(this.style)) {
      this.markup += this.openTags.tagFor(this.style);
      this.spanOpen = true;
    }
  }

  private endStretch(): void {
    if (this.spanOpen) this.markup += "</span>";
    this.spanOpen = false;
    this.stretchStarted = false;
  }
}

export function renderAnsi(text: string): string {
  const builder = new MarkupBuilder();
  const length = text.length;
  let plainFrom = 0; // start of the text not yet given to the builder
  let escape = text.indexOf(ESC_CHARACTER);
  // An ESC that is the last character is an ordinary one.
  while (escape >= 0 && escape + 1 < length) {
    const introducer = text.charCodeAt(escape + 1);
    if (introducer === LEFT_BRACKET) {
      const final = endOfParameters(text, escape + 2);
      // Unterminated: the ESC is an ordinary character and so is everything after it.
      if (final >= length) break;
      builder.addText(text, plainFrom, escape);
      if (text.charCodeAt(final) === LOWER_M) builder.applySgr(text, escape + 2, final);
      plainFrom = final + 1;
    } else {
      builder.addText(text, plainFrom, escape);
      if (introducer === RIGHT_BRACKET) plainFrom = skipOperatingSystemCommand(text, escape + 2);
      else plainFrom = escape + (introducer === LEFT_PAREN ? 3 : 2);
    }
    escape = text.indexOf(ESC_CHARACTER, plainFrom);
  }
  builder.addText(text, plainFrom, length);
  return builder.finish();
}

const STRIP_PATTERN = /\x1b\[[0-9;]*[a-zA-Z]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b\[\?[0-9;]*[a-zA-Z]|\x1b\(B/g;

export function stripAnsi(text: string): string {
  // Every match begins with ESC.
  if (!text.includes(ESC_CHARACTER)) return text;
  return text.replace(STRIP_PATTERN, "");
}
