// A command's output as the transcript holds it: rows, capped by what they hold so that a tab
// streaming for hours keeps a bounded memory, folded by their number when drawn.
import type { TabMessage } from "../tabs/tab-records";
import { joinRows, rowFrom, type RowPiece, type TranscriptRow } from "./transcript-row";

/** Output messages longer than this many rows are shown folded. */
export const FOLD_THRESHOLD_LINES = 50;
/**
 * Output whose rows pass this many characters (line breaks counted, and each style run counted
 * as RUN_WEIGHT of them) is cut to its last rows...
 */
export const MESSAGE_TEXT_CAP = 100_000;
/** ...that hold at most this many. */
export const MESSAGE_TEXT_KEEP = 50_000;
/**
 * A style run held costs about what its markup did. Coloured output can hold a run for every
 * character or two, so a cap on the text alone would let a tab of 500 messages hold hundreds of
 * megabytes; with runs counted, a tab's memory has one bound whatever its output looks like.
 */
export const RUN_WEIGHT = 24;
/** A transcript longer than this after a flush keeps only its last messages... */
export const TRANSCRIPT_CAP = 500;
/** ...this many of them. */
export const TRANSCRIPT_KEEP = 250;

/** A command's final rows, held within the caps while it runs. */
export interface HeldRows {
  rows: TranscriptRow[];
  /** What the rows weigh against the caps: their characters, line breaks and style runs. */
  weight: number;
}

export function newHeldRows(): HeldRows {
  return { rows: [], weight: 0 };
}

export function newOutputMessage(now: number): TabMessage {
  return { id: crypto.randomUUID(), kind: "output", text: "", rows: [], textLength: 0, timestamp: now, isComplete: false };
}

/** What a row weighs against the caps: its characters and its style runs. */
export function rowWeight(row: TranscriptRow): number {
  return row.text.length + (row.runs?.length ?? 0) * RUN_WEIGHT;
}

/**
 * Adds final rows to what a command holds. A piece that continues the line above joins the
 * last row. Rows the caps would cut away at once are not read: of a flood's rows only the
 * last ones stay, and a row may make its text and styles only when it is read.
 */
export function holdRows(held: HeldRows, pieces: readonly RowPiece[]): void {
  let first = 0;
  let suffix = 0;
  for (let index = pieces.length - 1; index > 0; index--) {
    suffix += rowWeight(pieces[index]!) + 1;
    if (suffix > MESSAGE_TEXT_CAP + 1) {
      // The rows from here on pass the cap by themselves: nothing before them outlasts the cut.
      first = index;
      held.rows = [];
      held.weight = 0;
      break;
    }
  }
  for (let index = first; index < pieces.length; index++) addRow(held, pieces[index]!);
}

/** Adds a row, or joins it to the last one when it continues it, and cuts past the cap. */
function addRow(held: HeldRows, piece: RowPiece): void {
  const last = held.rows.at(-1);
  if (piece.continues && last !== undefined) {
    const joined = joinRows(last, piece);
    held.rows[held.rows.length - 1] = joined;
    held.weight += rowWeight(joined) - rowWeight(last);
  } else {
    held.weight += rowWeight(piece) + (held.rows.length > 0 ? 1 : 0);
    held.rows.push(piece);
  }
  if (held.weight > MESSAGE_TEXT_CAP) cutToLastRows(held);
}

/** Cuts held rows to their last ones within MESSAGE_TEXT_KEEP; a last row too heavy keeps its end. */
function cutToLastRows(held: HeldRows): void {
  const rows = held.rows;
  let kept = 0;
  let index = rows.length - 1;
  for (; index >= 0; index--) {
    const weight = rowWeight(rows[index]!) + (kept > 0 ? 1 : 0);
    if (kept + weight > MESSAGE_TEXT_KEEP) break;
    kept += weight;
  }
  if (index === rows.length - 1) {
    const last = rowEndWithin(rows[index]!, MESSAGE_TEXT_KEEP);
    held.rows = [last];
    held.weight = rowWeight(last);
    return;
  }
  rows.splice(0, index + 1);
  held.weight = kept;
}

/** The end of a row that weighs at most `budget`. */
function rowEndWithin(row: TranscriptRow, budget: number): TranscriptRow {
  if (row.runs === null) return rowFrom(row, row.text.length - budget);
  let start = row.text.length;
  let weight = 0;
  for (let index = row.runs.length - 1; index >= 0 && weight < budget; index--) {
    const run = row.runs[index]!;
    const room = budget - weight - RUN_WEIGHT;
    if (room <= 0) break;
    const from = Math.max(run.start, start - room);
    weight += start - from + RUN_WEIGHT;
    start = from;
    if (from > run.start) break;
  }
  return rowFrom(row, start);
}

/**
 * Shows held rows and then the live ones (the screen's rows, which may still change) in an
 * output message; answers whether the message changed.
 */
export function showRows(message: TabMessage, held: HeldRows | null, live: readonly RowPiece[]): boolean {
  if (held && held.weight + live.reduce((sum, piece) => sum + rowWeight(piece) + 1, 0) > MESSAGE_TEXT_CAP) {
    cutToLastRows(held);
  }
  const rows = held ? held.rows.slice() : [];
  for (const piece of live) {
    const last = rows.at(-1);
    if (piece.continues && last !== undefined) rows[rows.length - 1] = joinRows(last, piece);
    else rows.push(piece);
  }
  if (sameRows(message.rows ?? [], rows)) return false;
  message.rows = rows;
  message.textLength = rows.reduce((sum, row) => sum + row.text.length, Math.max(0, rows.length - 1));
  // A message folds once it first passes the threshold; one the user unfolded stays open.
  if (rows.length > FOLD_THRESHOLD_LINES) message.collapsed ??= true;
  message._cacheVersion = (message._cacheVersion ?? 0) + 1;
  return true;
}

function sameRows(before: readonly TranscriptRow[], after: readonly TranscriptRow[]): boolean {
  if (before.length !== after.length) return false;
  for (let index = after.length - 1; index >= 0; index--) {
    const a = before[index]!;
    const b = after[index]!;
    if (a === b) continue;
    if (a.text !== b.text || !sameRuns(a, b)) return false;
  }
  return true;
}

function sameRuns(a: TranscriptRow, b: TranscriptRow): boolean {
  if (a.runs === b.runs) return true;
  if (a.runs === null || b.runs === null || a.runs.length !== b.runs.length) return false;
  return a.runs.every((run, index) => run.start === b.runs![index]!.start && run.style === b.runs![index]!.style);
}

/** Keeps the last messages of a transcript that has grown past its cap. */
export function trimTranscript(messages: TabMessage[]): void {
  if (messages.length > TRANSCRIPT_CAP) messages.splice(0, messages.length - TRANSCRIPT_KEEP);
}
