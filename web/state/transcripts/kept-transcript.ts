// The kept form of a tab's transcript, "transcripts/<tab id>.json": its messages with their
// rows and styles, command texts, exit statuses, durations and times, cut to the last rows
// within the caps. A row is its text, or [text, [start, style, start, style, ...]] when styled.
// The text is built from pieces each row makes once, so keeping a tab whose output grows
// costs only its new rows.
import type { TabMessage } from "../tabs/tab-records";
import type { TranscriptRow } from "../transcript/transcript-row";

export const KEPT_TRANSCRIPT_VERSION = 1;
/** A kept transcript holds at most this many rows (a command or a notice counts as one)... */
export const KEPT_ROW_CAP = 5000;
/** ...in at most this many bytes of UTF-8, the native side's cap on the file. */
export const KEPT_BYTE_CAP = 4 * 1024 * 1024;

/** A piece of the file's text and its length in UTF-8. */
interface Piece {
  readonly json: string;
  readonly bytes: number;
}

// Held weakly: a row's piece goes with the row when the transcript drops it.
const rowPieces = new WeakMap<TranscriptRow, Piece>();

/** The UTF-8 length of JSON text; a lone surrogate, which JSON.stringify escapes, counts six. */
export function utf8Length(text: string): number {
  let bytes = text.length;
  for (let index = 0; index < text.length; index++) {
    const code = text.charCodeAt(index);
    if (code < 0x80) continue;
    if (code < 0x800) bytes += 1;
    else if (code >= 0xd800 && code <= 0xdbff && isLow(text.charCodeAt(index + 1))) {
      bytes += 2; // four for the pair's two units
      index += 1;
    } else if (code >= 0xd800 && code <= 0xdfff) bytes += 5;
    else bytes += 2;
  }
  return bytes;
}

function isLow(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

function piece(json: string): Piece {
  return { json, bytes: utf8Length(json) };
}

function rowPiece(row: TranscriptRow): Piece {
  let found = rowPieces.get(row);
  if (found === undefined) {
    const runs = row.runs?.flatMap((run) => [run.start, run.style]);
    found = piece(JSON.stringify(runs ? [row.text, runs] : row.text));
    rowPieces.set(row, found);
  }
  return found;
}

/**
 * Makes the pieces of the rows a kept transcript would hold that are not made yet, from the
 * last row back, until `budgetMs` has passed; answers whether all are made. A transcript just
 * restored has thousands of rows without pieces, too many to make within one frame.
 */
export function makeRowPieces(messages: readonly TabMessage[], budgetMs: number, clock: () => number = () => performance.now()): boolean {
  const deadline = clock() + budgetMs;
  let rowsLeft = KEPT_ROW_CAP;
  for (let index = messages.length - 1; index >= 0 && rowsLeft > 0; index--) {
    const rows = messages[index]!.rows ?? [];
    for (let row = rows.length - 1; row >= 0 && rowsLeft > 0; row--, rowsLeft--) {
      if (rowPieces.has(rows[row]!)) continue;
      rowPiece(rows[row]!);
      if ((rowsLeft & 63) === 0 && clock() > deadline) return false;
    }
  }
  return true;
}

function headOf(message: TabMessage): string {
  const fields: Record<string, unknown> = { kind: message.kind, timestamp: message.timestamp };
  if (message.kind !== "output") fields.text = message.text;
  if (message.exitStatus !== undefined) fields.exitStatus = message.exitStatus;
  if (message.durationMs !== undefined) fields.durationMs = message.durationMs;
  if (message.restoredAt !== undefined) fields.restoredAt = message.restoredAt;
  return JSON.stringify(fields);
}

/**
 * The file's text for these messages: the last ones, and of the first one kept maybe only its
 * last rows, within KEPT_ROW_CAP rows and KEPT_BYTE_CAP bytes. Null when there is nothing to keep.
 */
export function keptTranscriptText(messages: readonly TabMessage[], savedAt: number): string | null {
  const opening = `{"version":${KEPT_TRANSCRIPT_VERSION},"savedAt":${savedAt},"messages":[`;
  const closing = "]}";
  let bytesLeft = KEPT_BYTE_CAP - opening.length - closing.length;
  let rowsLeft = KEPT_ROW_CAP;
  const kept: string[] = [];
  for (let index = messages.length - 1; index >= 0 && rowsLeft > 0; index--) {
    const message = messages[index]!;
    const head = headOf(message);
    if (message.kind !== "output") {
      if (message.text === "") continue;
      const bytes = utf8Length(head) + 1;
      if (bytes > bytesLeft) break;
      kept.push(head);
      bytesLeft -= bytes;
      rowsLeft -= 1;
      continue;
    }
    const rows = message.rows ?? [];
    if (rows.length === 0) continue;
    // The head's closing brace gives way to the rows: {"kind":...,"rows":[...]}
    const opened = head.slice(0, -1) + ',"rows":[';
    let bytes = utf8Length(opened) + 3;
    if (bytes > bytesLeft) break;
    let first = rows.length;
    while (first > 0 && rowsLeft > 0) {
      const next = rowPiece(rows[first - 1]!);
      if (bytes + next.bytes + 1 > bytesLeft) break;
      bytes += next.bytes + 1;
      first -= 1;
      rowsLeft -= 1;
    }
    if (first === rows.length) break;
    const rowTexts: string[] = [];
    for (let row = first; row < rows.length; row++) rowTexts.push(rowPiece(rows[row]!).json);
    kept.push(opened + rowTexts.join(",") + "]}");
    bytesLeft -= bytes;
    if (first > 0) break;
  }
  if (kept.length === 0) return null;
  return opening + kept.reverse().join(",") + closing;
}
