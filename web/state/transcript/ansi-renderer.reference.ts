// The renderer as it stood before it was rewritten for speed, kept unchanged so that a
// differential test can hold the rewrite to byte-identical output. Used only by that test.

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

function hasStyle(style: TextStyle): boolean {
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

const ANSI_STANDARD_COLORS: readonly string[] = Object.freeze([
  "#000000", "#cc0000", "#00cc00", "#cccc00", "#0000cc", "#cc00cc", "#00cccc", "#cccccc",
]);

const ANSI_BRIGHT_COLORS: readonly string[] = Object.freeze([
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

const ANSI_PALETTE: readonly string[] = buildPalette();

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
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
  let i = 0;
  while (i < codes.length) {
    const code = codes[i]!;
    if (code === 38 || code === 48) {
      const mode = codes[i + 1];
      const remaining = codes.length - i - 1;
      if (mode === 5 && remaining >= 2) {
        const index = codes[i + 2]!;
        if (Number.isInteger(index) && index >= 0 && index < 256) setColor(style, code, ANSI_PALETTE[index]!);
        i += 3;
        continue;
      }
      if (mode === 2 && remaining >= 4) {
        const [r, g, b] = [codes[i + 2]!, codes[i + 3]!, codes[i + 4]!];
        // Only non-negative integers make a colour of hex digits; anything else a caller might
        // pass would put other characters into the style attribute.
        if ([r, g, b].every((c) => Number.isSafeInteger(c) && c >= 0)) {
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

function setColor(style: TextStyle, code: number, color: string): void {
  if (code === 38) style.fg = color;
  else style.bg = color;
}

function applySingle(code: number, style: TextStyle): void {
  if (code === 0) {
    Object.assign(style, defaultStyle());
  } else if (code === 1) style.bold = true;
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
const BEL = 7;
const LEFT_BRACKET = 91; // "["
const RIGHT_BRACKET = 93; // "]"
const BACKSLASH = 92;
const LEFT_PAREN = 40; // "("

function isParameterChar(code: number): boolean {
  return (code >= 48 && code <= 57) || code === 59 || code === 63; // digits, ";", "?"
}

/**
 * SGR parameter text to codes: empty text is a reset, an empty piece is 0, and a piece holding
 * "?" gives no code. A piece too long to be an exact integer gives no code either.
 */
function sgrCodes(parameters: string): number[] {
  if (parameters === "") return [0];
  const codes: number[] = [];
  for (const piece of parameters.split(";")) {
    if (piece.includes("?")) continue;
    const value = piece === "" ? 0 : Number(piece);
    if (Number.isSafeInteger(value)) codes.push(value);
  }
  return codes;
}

export function renderAnsi(text: string): string {
  const pieces: string[] = [];
  const style = defaultStyle();
  let spanOpen = false;
  let runStart = -1; // start of the pending run of plain characters in `text`, or -1
  let runPieces: string[] = []; // parts of the run already cut off by skipped sequences

  const closeSpan = () => {
    if (spanOpen) {
      pieces.push("</span>");
      spanOpen = false;
    }
  };
  const endRun = (end: number) => {
    if (runStart >= 0) {
      runPieces.push(text.slice(runStart, end));
      runStart = -1;
    }
  };
  const flush = () => {
    if (runPieces.length === 0) return;
    const escaped = escapeHtml(runPieces.join(""));
    runPieces = [];
    if (escaped === "") return;
    if (hasStyle(style)) {
      if (!spanOpen) {
        pieces.push('<span style="' + styleToCss(style) + '">');
        spanOpen = true;
      }
    } else {
      closeSpan();
    }
    pieces.push(escaped);
  };
  const addPlain = (index: number) => {
    if (runStart < 0) runStart = index;
  };

  const length = text.length;
  let i = 0;
  while (i < length) {
    const code = text.charCodeAt(i);
    if (code !== ESC || i + 1 >= length) {
      addPlain(i);
      i += 1;
      continue;
    }
    const next = text.charCodeAt(i + 1);
    if (next === LEFT_BRACKET) {
      let end = i + 2;
      while (end < length && isParameterChar(text.charCodeAt(end))) end++;
      if (end >= length) {
        // Unterminated: the ESC is an ordinary character and so is what follows it.
        addPlain(i);
        i += 1;
        continue;
      }
      endRun(i);
      if (text.charCodeAt(end) === 109) {
        // "m"
        flush();
        closeSpan();
        applySgr(sgrCodes(text.slice(i + 2, end)), style);
      }
      i = end + 1;
      continue;
    }
    endRun(i);
    if (next === RIGHT_BRACKET) {
      i = skipOperatingSystemCommand(text, i + 2);
      continue;
    }
    i += next === LEFT_PAREN ? 3 : 2;
  }
  endRun(length);
  flush();
  closeSpan();
  return pieces.join("");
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

const STRIP_PATTERN = /\x1b\[[0-9;]*[a-zA-Z]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b\[\?[0-9;]*[a-zA-Z]|\x1b\(B/g;

export function stripAnsi(text: string): string {
  return text.replace(STRIP_PATTERN, "");
}
