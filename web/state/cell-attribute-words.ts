// The two words in which the emulator keeps a cell's colours and attributes, laid out as it lays
// them out, and the colour changes of SGR applied to them as its input handler applies them.
// Lines whose only escapes are these colour changes can become transcript rows without it.
import type { IBufferCell } from "@xterm/xterm";

/** A cell's two attribute words, which the emulator keeps as plain fields; both 0 is the default. */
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

/** The emulator takes at most this many parameters in one sequence. */
const MAX_SGR_PARAMETERS = 32;
/** Longer numbers are no colour or attribute we model. */
const MAX_DIGITS = 3;
const SEMICOLON = 0x3b;
const DIGIT_0 = 0x30;
const DIGIT_9 = 0x39;
const SGR_FINAL = 0x6d; // "m"

/** The parameters of one colour change, read into room that is kept for the next one. */
export class SgrParameters {
  readonly values = new Int32Array(MAX_SGR_PARAMETERS);
  count = 0;

  /**
   * Reads the parameters from `start`, just after `ESC [`, up to the final `m`, which must come
   * before `end`; an empty one reads as 0, as the emulator reads it. Answers where the `m` is,
   * or -1 for anything but short numbers and semicolons before it (sub-parameters, private
   * markers, other sequences, too many).
   */
  read(text: string, start: number, end: number): number {
    let count = 0;
    let value = 0;
    let digits = 0;
    for (let index = start; index < end; index++) {
      const code = text.charCodeAt(index);
      if (code >= DIGIT_0 && code <= DIGIT_9 && ++digits <= MAX_DIGITS) {
        value = value * 10 + code - DIGIT_0;
      } else if (code === SEMICOLON && count < MAX_SGR_PARAMETERS - 1) {
        this.values[count++] = value;
        value = 0;
        digits = 0;
      } else if (code === SGR_FINAL) {
        this.values[count++] = value;
        this.count = count;
        return index;
      } else {
        return -1;
      }
    }
    return -1;
  }
}

/** A 256-colour or true-colour parameter list starting at `at` (after 38 or 48), applied to `word`. */
function extendedColor(word: number, parameters: Int32Array, at: number, count: number): { word: number; used: number } | null {
  if (at < count && parameters[at] === 5 && at + 1 < count) {
    const index = parameters[at + 1]!;
    if (index > 255) return null;
    return { word: withPalette(word, PALETTE_256, index), used: 2 };
  }
  if (at < count && parameters[at] === 2 && at + 3 < count) {
    const red = parameters[at + 1]!;
    const green = parameters[at + 2]!;
    const blue = parameters[at + 3]!;
    if (red > 255 || green > 255 || blue > 255) return null;
    return { word: ((word | RGB) & ~RGB_VALUE) | (red << 16) | (green << 8) | blue, used: 4 };
  }
  return null;
}

/**
 * Applies the colour change whose parameters were just read to `words`, as the emulator applies
 * it to its cursor's attributes. Answers false, leaving `words` as they were, for a change that
 * sets anything else (underline, blink, hidden text, links' extended attributes): then only the
 * emulator knows what the cells hold.
 */
export function applyColorChange(words: CellWords, parameters: SgrParameters): boolean {
  const { values, count } = parameters;
  let { fg, bg } = words;
  for (let index = 0; index < count; index++) {
    const parameter = values[index]!;
    if (parameter >= 30 && parameter <= 37) {
      fg = withPalette(fg, PALETTE_16, parameter - 30);
    } else if (parameter >= 40 && parameter <= 47) {
      bg = withPalette(bg, PALETTE_16, parameter - 40);
    } else if (parameter >= 90 && parameter <= 97) {
      fg = withPalette(fg, PALETTE_16, (parameter - 90) | 8);
    } else if (parameter >= 100 && parameter <= 107) {
      bg = withPalette(bg, PALETTE_16, (parameter - 100) | 8);
    } else if (parameter === 0) {
      fg = 0;
      bg = 0;
    } else if (parameter === 1) {
      fg |= BOLD;
    } else if (parameter === 2) {
      bg |= DIM;
    } else if (parameter === 3) {
      bg |= ITALIC;
    } else if (parameter === 7) {
      fg |= INVERSE;
    } else if (parameter === 9) {
      fg |= STRIKETHROUGH;
    } else if (parameter === 22) {
      fg &= ~BOLD;
      bg &= ~DIM;
    } else if (parameter === 23) {
      bg &= ~ITALIC;
    } else if (parameter === 27) {
      fg &= ~INVERSE;
    } else if (parameter === 29) {
      fg &= ~STRIKETHROUGH;
    } else if (parameter === 39) {
      fg = withoutColor(fg);
    } else if (parameter === 49) {
      bg = withoutColor(bg);
    } else if (parameter === 38 || parameter === 48) {
      const changed = extendedColor(parameter === 38 ? fg : bg, values, index + 1, count);
      if (changed === null) return false;
      if (parameter === 38) fg = changed.word;
      else bg = changed.word;
      index += changed.used;
    } else {
      return false;
    }
  }
  words.fg = fg;
  words.bg = bg;
  return true;
}
