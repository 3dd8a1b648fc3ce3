import { describe, expect, it } from "vitest";
import {
  FOLD_THRESHOLD_LINES,
  holdRows,
  MESSAGE_TEXT_CAP,
  MESSAGE_TEXT_KEEP,
  newHeldRows,
  rowWeight,
  newOutputMessage,
  showRows,
  trimTranscript,
  TRANSCRIPT_CAP,
  TRANSCRIPT_KEEP,
} from "./output-message";
import { rowsText, type RowPiece } from "./transcript-row";
import { messageText } from "../tabs/tab-records";

const piece = (text: string, continues = false, runs: RowPiece["runs"] = null): RowPiece => ({ text, runs, continues });
const numbered = (from: number, count: number, width = 0) =>
  Array.from({ length: count }, (_, index) => piece(`row-${from + index}`.padEnd(width, ".")));

describe("holding a command's rows", () => {
  it("joins a piece that continues the line above to its row, styles moved along", () => {
    const held = newHeldRows();
    holdRows(held, [piece("ab", false, [{ start: 1, style: "color:#cc0000" }])]);
    holdRows(held, [piece("cd", true, [{ start: 0, style: "font-weight:bold" }]), piece("next")]);
    expect(held.rows.map((row) => [row.text, row.runs])).toEqual([
      ["abcd", [{ start: 1, style: "color:#cc0000" }, { start: 2, style: "font-weight:bold" }]],
      ["next", null],
    ]);
    expect(held.weight).toBe(rowWeight(held.rows[0]!) + 1 + "next".length);
  });

  it("keeps only the last rows within the caps, and its length right, however the rows come", () => {
    const inOne = newHeldRows();
    holdRows(inOne, numbered(0, 30_000));
    const inMany = newHeldRows();
    for (let from = 0; from < 30_000; from += 700) holdRows(inMany, numbered(from, Math.min(700, 30_000 - from)));
    for (const held of [inOne, inMany]) {
      expect(held.weight).toBe(rowsText(held.rows).length);
      expect(held.weight).toBeLessThanOrEqual(MESSAGE_TEXT_CAP);
      expect(held.rows.at(-1)!.text).toBe("row-29999");
      const first = Number(held.rows[0]!.text.slice(4));
      expect(held.rows.map((row) => row.text)).toEqual(numbered(first, 30_000 - first).map((row) => row.text));
    }
  });

  // Guards a coloured flood holding a run object per character beyond any cap on its text.
  it("counts style runs against the caps, so coloured rows are held to the same bound", () => {
    const everyLetter = (line: string) => [...line].map((_, start) => ({ start, style: start % 2 ? "color:#cc0000" : "" }));
    const rows = Array.from({ length: 5_000 }, (_, index) => `row-${index}`.padEnd(40, "x"));
    const held = newHeldRows();
    holdRows(held, rows.map((text) => piece(text, false, everyLetter(text))));
    const runs = held.rows.reduce((sum, row) => sum + row.runs!.length, 0);
    expect(held.rows.at(-1)!.text).toBe(rows.at(-1));
    expect(held.weight).toBeLessThanOrEqual(MESSAGE_TEXT_CAP);
    expect(runs).toBeLessThan(MESSAGE_TEXT_CAP / 20);

    const long = newHeldRows();
    const line = "y".repeat(60_000);
    holdRows(long, [piece(line, false, everyLetter(line))]);
    expect(long.weight).toBeLessThanOrEqual(MESSAGE_TEXT_KEEP);
    expect(line.endsWith(long.rows[0]!.text)).toBe(true);
  });

  it("keeps the end of a line too long to keep whole, never half a character", () => {
    const held = newHeldRows();
    holdRows(held, [piece("head\u{1F600}".repeat(20_000)), piece("🙂".repeat(10), true)]);
    const [row] = held.rows;
    expect(held.rows).toHaveLength(1);
    expect(row!.text.length).toBeLessThanOrEqual(MESSAGE_TEXT_KEEP + 20);
    expect(row!.text.endsWith("🙂".repeat(10))).toBe(true);
    expect(row!.text.codePointAt(0)).not.toBe(0xde00); // not a lone low surrogate
    expect(held.weight).toBe(row!.text.length);
  });
});

describe("showing rows in an output message", () => {
  it("shows the held rows and then the live ones, the first live one joining a line it continues", () => {
    const message = newOutputMessage(0);
    const held = newHeldRows();
    holdRows(held, [piece("done"), piece("half")]);
    expect(showRows(message, held, [piece(" way", true), piece("live")])).toBe(true);
    expect(messageText(message)).toBe("done\nhalf way\nlive");
    expect(message.textLength).toBe("done\nhalf way\nlive".length);
    expect(held.rows.map((row) => row.text)).toEqual(["done", "half"]);
    expect(showRows(message, held, [piece(" way", true), piece("live")])).toBe(false);
  });

  it("folds a stream once it passes the threshold, and leaves a fold the user opened open", () => {
    const message = newOutputMessage(0);
    showRows(message, null, numbered(0, 30));
    showRows(message, null, numbered(0, FOLD_THRESHOLD_LINES));
    expect(message.collapsed).toBeUndefined();
    showRows(message, null, numbered(0, FOLD_THRESHOLD_LINES + 1));
    expect(message.collapsed).toBe(true);
    message.collapsed = false;
    showRows(message, null, numbered(0, FOLD_THRESHOLD_LINES + 2));
    expect(message.collapsed).toBe(false);
  });

  it("holds the held and live rows together within the cap", () => {
    const message = newOutputMessage(0);
    const held = newHeldRows();
    holdRows(held, numbered(0, 9_000, 11));
    showRows(message, held, numbered(9_000, 40, 60));
    expect(messageText(message).length).toBeLessThanOrEqual(MESSAGE_TEXT_CAP);
    expect(message.rows!.at(-1)!.text.startsWith("row-9039")).toBe(true);
  });
});

describe("trimTranscript", () => {
  it(`keeps the last ${TRANSCRIPT_KEEP} messages once there are more than ${TRANSCRIPT_CAP}`, () => {
    const messages = Array.from({ length: TRANSCRIPT_CAP + 1 }, (_, index) => ({ ...newOutputMessage(index), id: String(index) }));
    trimTranscript(messages);
    expect(messages).toHaveLength(TRANSCRIPT_KEEP);
    expect(messages.at(-1)!.id).toBe(String(TRANSCRIPT_CAP));
  });
});
