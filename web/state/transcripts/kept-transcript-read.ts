// Reading a kept transcript back: whatever the file holds is taken as untrusted. Only messages
// of a known shape come back, with new ids; their text shows every control character as a
// visible symbol (an escape sequence in a file is text, never acted on), their styles are only
// those our formatter writes, and they are cut to the same caps as live output.
import type { TabMessage } from "../tabs/tab-records";
import { FOLD_THRESHOLD_LINES, MESSAGE_TEXT_CAP, holdRows, newHeldRows, trimTranscript } from "../transcript/output-message";
import { plainRow, type RowPiece, type StyleRun, type TranscriptRow } from "../transcript/transcript-row";
import { isFormattedStyle } from "./kept-style";
import { KEPT_ROW_CAP, KEPT_TRANSCRIPT_VERSION } from "./kept-transcript";

export interface KeptTranscript {
  /** When the transcript was kept, in milliseconds since the epoch. */
  savedAt: number;
  messages: TabMessage[];
}

/** A command or a notice longer than this is cut: none the app writes comes near it. */
const TEXT_CAP = 100_000;

// C0 controls (tab and line feed too: a row is one line) and DEL as their control pictures,
// C1 controls as the replacement character; each stays one character, so styles keep their places.
const ROW_CONTROLS = /[\x00-\x1f\x7f-\x9f]/g;
const TEXT_CONTROLS = /[\x00-\x08\x0b-\x1f\x7f-\x9f]/g;

function visible(control: string): string {
  const code = control.charCodeAt(0);
  if (code < 0x20) return String.fromCharCode(0x2400 + code);
  return code === 0x7f ? "\u2421" : "\ufffd";
}

function visibleText(text: string, controls: RegExp): string {
  return text.replace(controls, visible);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

/** A row as kept (its text, or [text, [start, style, ...]]), or null when it is not one. */
function readRow(value: unknown): TranscriptRow | null {
  if (typeof value === "string") return plainRow(visibleText(value, ROW_CONTROLS));
  if (!Array.isArray(value) || typeof value[0] !== "string" || !Array.isArray(value[1])) return null;
  const text = visibleText(value[0], ROW_CONTROLS);
  const flat: unknown[] = value[1];
  const runs: StyleRun[] = [];
  for (let index = 0; index + 1 < flat.length; index += 2) {
    const start = flat[index];
    const style = flat[index + 1];
    if (typeof start !== "number" || !Number.isInteger(start) || start < 0 || start > text.length) continue;
    if (runs.length > 0 && start <= runs.at(-1)!.start) continue;
    runs.push({ start, style: typeof style === "string" && isFormattedStyle(style) ? style : "" });
  }
  if (runs.every((run) => run.style === "")) return plainRow(text);
  return { text, runs };
}

function readMessage(value: unknown, savedAt: number): TabMessage | null {
  if (!isRecord(value)) return null;
  const base = { id: crypto.randomUUID(), timestamp: finiteOr(value.timestamp, savedAt), isComplete: true };
  if (value.kind === "command" || value.kind === "system") {
    if (typeof value.text !== "string" || value.text === "") return null;
    const message: TabMessage = { ...base, kind: value.kind, text: visibleText(value.text.slice(0, TEXT_CAP), TEXT_CONTROLS) };
    if (value.kind === "system" && typeof value.restoredAt === "number" && Number.isFinite(value.restoredAt)) {
      message.restoredAt = value.restoredAt;
    }
    return message;
  }
  if (value.kind !== "output" || !Array.isArray(value.rows)) return null;
  let rows: TranscriptRow[] = [];
  let length = -1;
  for (const kept of value.rows as unknown[]) {
    const row = readRow(kept);
    if (row === null) continue;
    rows.push(row);
    length += row.text.length + 1;
  }
  if (rows.length === 0) return null;
  if (length > MESSAGE_TEXT_CAP) {
    // Past what live output holds: cut the same way, to its last rows.
    const held = newHeldRows();
    holdRows(held, rows.map((row): RowPiece => ({ ...row, continues: false })));
    rows = held.rows.map((row): TranscriptRow => ({ text: row.text, runs: row.runs }));
    length = rows.reduce((sum, row) => sum + row.text.length, rows.length - 1);
  }
  const message: TabMessage = { ...base, kind: "output", text: "", rows, textLength: length };
  // Folded as live output is once it passes the threshold.
  if (rows.length > FOLD_THRESHOLD_LINES) message.collapsed = true;
  if (typeof value.exitStatus === "number" && Number.isInteger(value.exitStatus)) message.exitStatus = value.exitStatus;
  if (typeof value.durationMs === "number" && Number.isFinite(value.durationMs) && value.durationMs >= 0) {
    message.durationMs = value.durationMs;
  }
  return message;
}

/** Keeps the last KEPT_ROW_CAP rows, cutting the first message kept to its last rows. */
function cutToRowCap(messages: TabMessage[]): TabMessage[] {
  let rowsLeft = KEPT_ROW_CAP;
  let first = messages.length;
  while (first > 0 && rowsLeft > 0) {
    const message = messages[first - 1]!;
    const rows = message.rows?.length ?? 1;
    if (rows > rowsLeft) {
      const kept = message.rows!.slice(rows - rowsLeft);
      message.rows = kept;
      message.textLength = kept.reduce((sum, row, index) => sum + row.text.length + (index > 0 ? 1 : 0), 0);
    }
    rowsLeft -= Math.min(rows, rowsLeft);
    first -= 1;
  }
  return messages.slice(first);
}

/**
 * The transcript a kept file holds, or null when it is not one this version reads (the native
 * side moves such a file aside before it gets here; this is the page's own check).
 */
export function readKeptTranscript(text: string): KeptTranscript | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(parsed) || parsed.version !== KEPT_TRANSCRIPT_VERSION || !Array.isArray(parsed.messages)) return null;
  const savedAt = finiteOr(parsed.savedAt, 0);
  const messages: TabMessage[] = [];
  for (const value of parsed.messages as unknown[]) {
    const message = readMessage(value, savedAt);
    if (message !== null) messages.push(message);
  }
  const capped = cutToRowCap(messages);
  trimTranscript(capped);
  return { savedAt, messages: capped };
}
