// How the transcript styles output: the cells' attributes as CSS declarations we format
// ourselves, the terminal palette they name, and the escaping every row's text passes through
// when it is drawn.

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

export const ANSI_PALETTE: readonly string[] = buildPalette();

export function escapeHtml(text: string): string {
  return escapeHtmlRange(text, 0, text.length);
}

/** Shorter ranges, such as the single coloured letters of a listing, are read code by code. */
const SHORT_RANGE = 16;

/** `text` from `start` to `end`, escaped. */
function escapeHtmlRange(text: string, start: number, end: number): string {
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
