// The two words in which the emulator keeps a cell's colours and attributes, laid out as it lays
// them out, and the colour changes of SGR applied to them as its input handler applies them.
// Lines whose only escapes are these colour changes can become transcript rows without it.
import type { IBufferCell } from "@xterm/xterm";

/** A cell's two attribute words; both 0 is the default. */
export interface CellWords {
  fg: number;
  bg: number;
}

/** What the transcript's style of a cell is made from. */
export type CellStyle = Pick<
  IBufferCell,
  | "isAttributeDefault"
  | "isFgRGB"
  | "isFgPalette"
  | "getFgColor"
  | "isBgRGB"
  | "isBgPalette"
  | "getBgColor"
  | "isInverse"
  | "isBold"
  | "isDim"
  | "isItalic"
  | "isUnderline"
  | "isStrikethrough"
>;

const COLOR_MODE = 0x3000000;
const PALETTE_16 = 0x1000000;
const PALETTE_256 = 0x2000000;
const RGB = 0x3000000;
const PALETTE_INDEX = 0xff;
const RGB_VALUE = 0xffffff;
// In the foreground word.
const INVERSE = 0x4000000;
const BOLD = 0x8000000;
const UNDERLINE = 0x10000000;
const STRIKETHROUGH = 0x80000000;
// In the background word.
const ITALIC = 0x4000000;
const DIM = 0x8000000;

function isRgb(word: number): boolean {
  return (word & COLOR_MODE) === RGB;
}

function isPalette(word: number): boolean {
  const mode = word & COLOR_MODE;
  return mode === PALETTE_16 || mode === PALETTE_256;
}

function colorOf(word: number): number {
  if (isRgb(word)) return word & RGB_VALUE;
  return isPalette(word) ? word & PALETTE_INDEX : -1;
}

/** The word with a palette colour: `mode` is PALETTE_16 or PALETTE_256. */
function withPalette(word: number, mode: number, index: number): number {
  return (word & ~(COLOR_MODE | PALETTE_INDEX)) | mode | index;
}

/** The word with a true colour. */
function withRgb(word: number, rgb: number): number {
  return ((word | RGB) & ~RGB_VALUE) | rgb;
}

/** The word in the default colour. */
function withoutColor(word: number): number {
  return word & ~(COLOR_MODE | RGB_VALUE);
}

/** Reads a style from two attribute words, as the emulator's cell reads its own. */
export class WordsStyle implements CellStyle, CellWords {
  fg = 0;
  bg = 0;

  isAttributeDefault(): boolean {
    return this.fg === 0 && this.bg === 0;
  }
  isFgRGB(): boolean {
    return isRgb(this.fg);
  }
  isFgPalette(): boolean {
    return isPalette(this.fg);
  }
  getFgColor(): number {
    return colorOf(this.fg);
  }
  isBgRGB(): boolean {
    return isRgb(this.bg);
  }
  isBgPalette(): boolean {
    return isPalette(this.bg);
  }
  getBgColor(): number {
    return colorOf(this.bg);
  }
  isInverse(): number {
    return this.fg & INVERSE;
  }
  isBold(): number {
    return this.fg & BOLD;
  }
  isDim(): number {
    return this.bg & DIM;
  }
  isItalic(): number {
    return this.bg & ITALIC;
  }
  isUnderline(): number {
    return this.fg & UNDERLINE;
  }
  isStrikethrough(): number {
    return this.fg & STRIKETHROUGH;
  }
}

/**
 * The words of a cell as far as the transcript draws it, read through the cell's public getters:
 * what blink, hidden text or the colour's palette (16 or 256 colours) set is left out, so cells
 * that look alike have equal words.
 */
export function drawnWords(cell: CellStyle, words: CellWords): CellWords {
  let fg = cell.isFgRGB() ? withRgb(0, cell.getFgColor()) : cell.isFgPalette() ? withPalette(0, PALETTE_256, cell.getFgColor()) : 0;
  let bg = cell.isBgRGB() ? withRgb(0, cell.getBgColor()) : cell.isBgPalette() ? withPalette(0, PALETTE_256, cell.getBgColor()) : 0;
  if (cell.isInverse()) fg |= INVERSE;
  if (cell.isBold()) fg |= BOLD;
  if (cell.isUnderline()) fg |= UNDERLINE;
  if (cell.isStrikethrough()) fg |= STRIKETHROUGH;
  if (cell.isItalic()) bg |= ITALIC;
  if (cell.isDim()) bg |= DIM;
  words.fg = fg;
  words.bg = bg;
  return words;
}

/** The emulator takes at most this many parameters in one sequence. */
const MAX_SGR_PARAMETERS = 32;
/** Longer numbers are no colour or attribute we model. */
const MAX_DIGITS = 3;
const SEMICOLON = 0x3b;
const DIGIT_0 = 0x30;
const DIGIT_9 = 0x39;
const SGR_FINAL = 0x6d; // "m"
// What the parameters after 38 or 48 are read as.
const NOT_EXTENDED = 0;
const EXTENDED_MODE = 1;
const EXTENDED_INDEX = 2;
const EXTENDED_RED = 3;
const EXTENDED_GREEN = 4;
const EXTENDED_BLUE = 5;

/**
 * Applies the colour change whose parameters start at `start`, just after `ESC [`, to `words`,
 * as the emulator applies it to its cursor's attributes. Its final `m` must come before `end`;
 * an empty parameter reads as 0, as the emulator reads it. Answers the index after the `m`. A
 * flood holds millions of these, so they are read and applied in one pass.
 *
 * Answers -1, leaving `words` as they were, for anything else: sub-parameters, private markers,
 * other sequences, too many parameters, or a change that sets what the words here do not model
 * (underline, blink, hidden text, links' extended attributes): then only the emulator knows what
 * the cells hold.
 */
export function applyColorChange(text: string, start: number, end: number, words: CellWords): number {
  let { fg, bg } = words;
  let value = 0;
  let digits = 0;
  let count = 0;
  let extended = NOT_EXTENDED;
  let foreground = true;
  let red = 0;
  let green = 0;
  for (let index = start; index < end; index++) {
    const code = text.charCodeAt(index);
    if (code >= DIGIT_0 && code <= DIGIT_9) {
      if (++digits > MAX_DIGITS) return -1;
      value = value * 10 + code - DIGIT_0;
      continue;
    }
    if ((code !== SEMICOLON && code !== SGR_FINAL) || ++count > MAX_SGR_PARAMETERS) return -1;
    if (extended === NOT_EXTENDED) {
      if (value === 0) {
        fg = 0;
        bg = 0;
      } else if (value >= 30 && value <= 37) {
        fg = withPalette(fg, PALETTE_16, value - 30);
      } else if (value === 1) {
        fg |= BOLD;
      } else if (value === 38 || value === 48) {
        extended = EXTENDED_MODE;
        foreground = value === 38;
      } else if (value >= 40 && value <= 47) {
        bg = withPalette(bg, PALETTE_16, value - 40);
      } else if (value >= 90 && value <= 97) {
        fg = withPalette(fg, PALETTE_16, (value - 90) | 8);
      } else if (value >= 100 && value <= 107) {
        bg = withPalette(bg, PALETTE_16, (value - 100) | 8);
      } else if (value === 39) {
        fg = withoutColor(fg);
      } else if (value === 49) {
        bg = withoutColor(bg);
      } else if (value === 2) {
        bg |= DIM;
      } else if (value === 3) {
        bg |= ITALIC;
      } else if (value === 7) {
        fg |= INVERSE;
      } else if (value === 9) {
        fg |= STRIKETHROUGH;
      } else if (value === 22) {
        fg &= ~BOLD;
        bg &= ~DIM;
      } else if (value === 23) {
        bg &= ~ITALIC;
      } else if (value === 27) {
        fg &= ~INVERSE;
      } else if (value === 29) {
        fg &= ~STRIKETHROUGH;
      } else {
        return -1;
      }
    } else if (value > 255) {
      return -1;
    } else if (extended === EXTENDED_MODE) {
      if (value === 5) extended = EXTENDED_INDEX;
      else if (value === 2) extended = EXTENDED_RED;
      else return -1;
    } else if (extended === EXTENDED_INDEX) {
      if (foreground) fg = withPalette(fg, PALETTE_256, value);
      else bg = withPalette(bg, PALETTE_256, value);
      extended = NOT_EXTENDED;
    } else if (extended === EXTENDED_RED) {
      red = value;
      extended = EXTENDED_GREEN;
    } else if (extended === EXTENDED_GREEN) {
      green = value;
      extended = EXTENDED_BLUE;
    } else {
      const rgb = (red << 16) | (green << 8) | value;
      if (foreground) fg = withRgb(fg, rgb);
      else bg = withRgb(bg, rgb);
      extended = NOT_EXTENDED;
    }
    if (code === SGR_FINAL) {
      // A 256-colour or true colour cut short is not applied.
      if (extended !== NOT_EXTENDED) return -1;
      words.fg = fg;
      words.bg = bg;
      return index + 1;
    }
    value = 0;
    digits = 0;
  }
  return -1;
}
