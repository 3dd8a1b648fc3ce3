// A transcript holds output as rows: one per line the program wrote, the pieces the terminal
// wrapped it into joined again, with the styles of its characters. A view draws them at any
// width and escapes them as it draws; nothing here is markup.

/**
 * Characters from `start` up to the next run's start (or the row's end) share one style; those
 * before the first run are in the default style.
 */
export interface StyleRun {
  readonly start: number;
  /** CSS declarations this app formatted from the cells' attributes; "" for the default style. */
  readonly style: string;
}

export interface TranscriptRow {
  readonly text: string;
  /** Null when the whole row is in the default style. */
  readonly runs: readonly StyleRun[] | null;
}

/** A row as the screen hands it over: maybe the rest of a line whose start came before it. */
export interface RowPiece extends TranscriptRow {
  /** The terminal wrapped the line above into this one: the piece continues the row before it. */
  readonly continues: boolean;
}

export const BLANK_ROW: TranscriptRow = Object.freeze({ text: "", runs: null });

export function plainRow(text: string): TranscriptRow {
  return text === "" ? BLANK_ROW : { text, runs: null };
}

/** The text of rows, one line each. */
export function rowsText(rows: readonly TranscriptRow[]): string {
  return rows.map((row) => row.text).join("\n");
}

/** One row made of `head` and `tail` after it. */
export function joinRows(head: TranscriptRow, tail: TranscriptRow): TranscriptRow {
  if (tail.text === "") return head;
  if (head.text === "") return tail;
  const text = head.text + tail.text;
  if (head.runs === null && tail.runs === null) return { text, runs: null };
  const runs: StyleRun[] = head.runs ? [...head.runs] : [];
  const shift = head.text.length;
  let style = runs.at(-1)?.style ?? "";
  for (const [start, , next] of styledStretches(tail)) {
    if (next !== style) runs.push({ start: start + shift, style: next });
    style = next;
  }
  return { text, runs };
}

/** The row from character `start` on, its runs moved with it; never between a surrogate pair's halves. */
export function rowFrom(row: TranscriptRow, start: number): TranscriptRow {
  if (start <= 0) return row;
  if (isLowSurrogate(row.text.charCodeAt(start))) start += 1;
  const text = detachedCopy(row.text.slice(start));
  if (row.runs === null) return plainRow(text);
  const runs: StyleRun[] = [];
  for (let index = 0; index < row.runs.length; index++) {
    const run = row.runs[index]!;
    const next = row.runs[index + 1]?.start ?? row.text.length;
    if (next <= start) continue;
    runs.push({ start: Math.max(0, run.start - start), style: run.style });
  }
  return { text, runs: runs.length === 0 || (runs.length === 1 && runs[0]!.style === "") ? null : runs };
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/**
 * A copy that does not share memory with the string it was cut from: engines keep a cut string
 * as a view into its parent, which would keep every cut-off head of a long line alive.
 */
function detachedCopy(text: string): string {
  return (" " + text).slice(1);
}

/** A row's runs as [start, end, style] stretches, the default style included. */
export function styledStretches(row: TranscriptRow): [number, number, string][] {
  if (row.runs === null) return row.text === "" ? [] : [[0, row.text.length, ""]];
  const stretches: [number, number, string][] = [];
  const runs = row.runs;
  if (runs.length > 0 && runs[0]!.start > 0) stretches.push([0, runs[0]!.start, ""]);
  for (let index = 0; index < runs.length; index++) {
    const end = runs[index + 1]?.start ?? row.text.length;
    if (end > runs[index]!.start) stretches.push([runs[index]!.start, end, runs[index]!.style]);
  }
  return stretches;
}
