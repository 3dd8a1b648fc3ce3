// Output that is nothing but lines of printable ASCII, each ended by CR LF: what `seq`, `yes`,
// a log or a long listing floods a terminal with. Written to a screen in its plainest state its
// effect is known in advance, so most of it can reach the transcript without the emulator.
import { escapeHtml } from "./ansi-renderer";
import { TRAILING_SPACES, type RenderedLine } from "./screen-line-markup";

const CR = 0x0d;
const LF = 0x0a;

/** Whether the text, from `start` up to `end`, holds printable ASCII and CR LF pairs, and nothing else. */
export function isPlainRun(text: string, start = 0, end = text.length): boolean {
  for (let index = start; index < end; index++) {
    const code = text.charCodeAt(index);
    if (code >= 0x20 && code <= 0x7e) continue;
    if (code === CR && index + 1 < end && text.charCodeAt(index + 1) === LF) {
      index += 1;
      continue;
    }
    return false;
  }
  return true;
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

/**
 * The screen rows the complete lines of a plain run before `stop` fill, as the emulator's rows
 * read: a line longer than the screen is wide wraps onto further rows, and blanks at a row's end
 * are dropped.
 */
export function plainRows(text: string, columns: number, stop = text.length): RenderedLine[] {
  const rows: RenderedLine[] = [];
  let start = 0;
  for (
    let end = text.indexOf("\r\n");
    end >= 0 && end < stop;
    start = end + 2, end = text.indexOf("\r\n", start)
  ) {
    if (end === start) {
      rows.push({ text: "", html: "" });
      continue;
    }
    for (let row = start; row < end; row += columns) {
      const line = text.slice(row, Math.min(row + columns, end)).replace(TRAILING_SPACES, "");
      rows.push(line === "" ? { text: "", html: "" } : { text: line, html: escapeHtml(line) });
    }
  }
  return rows;
}
