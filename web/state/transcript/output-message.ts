// A command's output as the transcript holds it: rows, capped by the characters they hold so
// that a tab streaming for hours keeps a bounded memory, folded by their number when drawn.
import type { TabMessage } from "../tabs/tab-records";
import { joinRows, rowFrom, type RowPiece, type TranscriptRow } from "./transcript-row";

/** Output messages longer than this many rows are shown folded. */
export const FOLD_THRESHOLD_LINES = 50;
/** Output whose rows pass this many characters (line breaks counted) is cut to its last rows... */
export const MESSAGE_TEXT_CAP = 100_000;
/** ...that hold at most this many. */
export const MESSAGE_TEXT_KEEP = 50_000;
/** A transcript longer than this after a flush keeps only its last messages... */
export const TRANSCRIPT_CAP = 500;
/** ...this many of them. */
export const TRANSCRIPT_KEEP = 250;

/** A command's final rows, held within the caps while it runs. */
export interface HeldRows {
  rows: TranscriptRow[];
  /** The characters of the rows joined by line breaks. */
  length: number;
}

export function newHeldRows(): HeldRows {
  return { rows: [], length: 0 };
}

export function newOutputMessage(now: number): TabMessage {
  return { id: crypto.randomUUID(), kind: "output", text: "", rows: [], textLength: 0, timestamp: now, isComplete: false };
}

/** What a row adds to the rows' length: its characters and the line break before it. */
function rowLength(rows: readonly TranscriptRow[], row: TranscriptRow): number {
  return row.text.length + (rows.length > 0 ? 1 : 0);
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
    suffix += pieces[index]!.text.length + 1;
    if (suffix > MESSAGE_TEXT_CAP + 1) {
      // The rows from here on pass the cap by themselves: nothing before them outlasts the cut.
      first = index;
      held.rows = [];
      held.length = 0;
      break;
    }
  }
  for (let index = first; index < pieces.length; index++) {
    const piece = pieces[index]!;
    const last = held.rows.at(-1);
    if (piece.continues && last !== undefined) {
      held.rows[held.rows.length - 1] = joinRows(last, piece);
      held.length += piece.text.length;
    } else {
      held.length += rowLength(held.rows, piece);
      held.rows.push(piece);
    }
    if (held.length > MESSAGE_TEXT_CAP) cutToLastRows(held);
  }
}

/** Cuts held rows to their last ones within MESSAGE_TEXT_KEEP; a last row too long keeps its end. */
function cutToLastRows(held: HeldRows): void {
  const rows = held.rows;
  let kept = 0;
  let index = rows.length - 1;
  for (; index >= 0; index--) {
    const length = rows[index]!.text.length + (kept > 0 ? 1 : 0);
    if (kept + length > MESSAGE_TEXT_KEEP) break;
    kept += length;
  }
  if (index === rows.length - 1) {
    const last = rows[index]!;
    held.rows = [rowFrom(last, last.text.length - MESSAGE_TEXT_KEEP)];
    held.length = held.rows[0]!.text.length;
    return;
  }
  rows.splice(0, index + 1);
  held.length = kept;
}

/**
 * Shows held rows and then the live ones (the screen's rows, which may still change) in an
 * output message; answers whether the message changed.
 */
export function showRows(message: TabMessage, held: HeldRows | null, live: readonly RowPiece[]): boolean {
  if (held && held.length + live.reduce((sum, piece) => sum + piece.text.length + 1, 0) > MESSAGE_TEXT_CAP) {
    cutToLastRows(held);
  }
  const rows = held ? held.rows.slice() : [];
  let length = held?.length ?? 0;
  for (const piece of live) {
    const last = rows.at(-1);
    if (piece.continues && last !== undefined) {
      rows[rows.length - 1] = joinRows(last, piece);
      length += piece.text.length;
    } else {
      length += rowLength(rows, piece);
      rows.push(piece);
    }
  }
  if (sameRows(message.rows ?? [], rows)) return false;
  message.rows = rows;
  message.textLength = length;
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
