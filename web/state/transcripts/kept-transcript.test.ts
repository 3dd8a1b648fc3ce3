import { describe, expect, it } from "vitest";
import type { TabMessage } from "../tabs/tab-records";
import { ANSI_PALETTE, escapeHtml, styleToCss, type TextStyle } from "../transcript/text-style";
import { DEFAULT_BACKGROUND, DEFAULT_FOREGROUND } from "../terminal/screen-row-reader";
import type { TranscriptRow } from "../transcript/transcript-row";
import { isFormattedStyle } from "./kept-style";
import { KEPT_BYTE_CAP, KEPT_ROW_CAP, keptTranscriptText, makeRowPieces } from "./kept-transcript";
import { readKeptTranscript } from "./kept-transcript-read";

const SAVED_AT = 1_700_000_000_000;

function command(text: string, timestamp = 1): TabMessage {
  return { id: "c" + text, kind: "command", text, timestamp, isComplete: true };
}

function output(rows: TranscriptRow[], fields: Partial<TabMessage> = {}): TabMessage {
  return { id: crypto.randomUUID(), kind: "output", text: "", rows, timestamp: 2, isComplete: true, ...fields };
}

function plainRows(count: number, label: string): TranscriptRow[] {
  return Array.from({ length: count }, (_, index) => ({ text: `${label} ${index}`, runs: null }));
}

/** The file's text as the page would keep it and read it back. */
function roundTrip(messages: TabMessage[]) {
  const text = keptTranscriptText(messages, SAVED_AT);
  expect(text).not.toBeNull();
  return readKeptTranscript(text!)!;
}

const utf8 = new TextEncoder();

describe("a kept transcript", () => {
  it("brings back commands, rows with their styles, exit statuses, durations and times", () => {
    const styled: TranscriptRow = { text: "error: it broke", runs: [{ start: 0, style: "color:#cc0000;font-weight:bold" }, { start: 6, style: "" }] };
    const messages: TabMessage[] = [
      { id: "s", kind: "system", text: "Session started", timestamp: 0, isComplete: true },
      command("make test", 10),
      output([styled, { text: "  done", runs: null }], { timestamp: 11, exitStatus: 2, durationMs: 3400 }),
    ];
    const kept = roundTrip(messages);
    expect(kept.savedAt).toBe(SAVED_AT);
    expect(kept.messages.map(({ kind, text, rows, timestamp, exitStatus, durationMs }) => ({ kind, text, rows, timestamp, exitStatus, durationMs }))).toEqual([
      { kind: "system", text: "Session started", rows: undefined, timestamp: 0, exitStatus: undefined, durationMs: undefined },
      { kind: "command", text: "make test", rows: undefined, timestamp: 10, exitStatus: undefined, durationMs: undefined },
      { kind: "output", text: "", rows: [styled, { text: "  done", runs: null }], timestamp: 11, exitStatus: 2, durationMs: 3400 },
    ]);
    // Restored messages are the tab's own from now on: ids of their own, never the file's.
    expect(kept.messages.map((message) => message.id)).not.toContain("cmake test");
  });

  it.each([
    ["rows", () => [command("a"), output(plainRows(3000, "a")), command("b"), output(plainRows(3000, "b"))], (rows: string[]) => {
      expect(rows).toHaveLength(KEPT_ROW_CAP);
      expect(rows.at(-1)).toBe("b 2999");
      // The first message kept is cut to its last rows; nothing older comes with it.
      expect(rows[0]).toBe("a 1001");
    }],
    ["bytes of UTF-8", () => [command("wide"), output(Array.from({ length: 4000 }, (_, index) => ({ text: `${index} ` + "語".repeat(600), runs: null })))], (rows: string[]) => {
      expect(rows.length).toBeLessThan(4000);
      expect(rows.at(-1)!.startsWith("3999 ")).toBe(true);
    }],
  ])("keeps the last %s within the caps", (_, build, check) => {
    const messages = build();
    const text = keptTranscriptText(messages, SAVED_AT)!;
    expect(utf8.encode(text).length).toBeLessThanOrEqual(KEPT_BYTE_CAP);
    const kept = readKeptTranscript(text)!;
    check(kept.messages.flatMap((message) => (message.rows ? message.rows.map((row) => row.text) : [message.text])));
  });

  it("makes its rows' pieces a slice at a time, to the same text", () => {
    const messages = [command("a"), output(plainRows(3000, "a")), command("b"), output(plainRows(3000, "b"))];
    let now = 0;
    const clock = () => now++;
    let slices = 1;
    while (!makeRowPieces(messages, 20, clock)) slices += 1;
    expect(slices).toBeGreaterThan(1);
    expect(keptTranscriptText(messages, SAVED_AT)).toBe(keptTranscriptText(structuredClone(messages), SAVED_AT));
  });

  it("is nothing for a transcript without rows or texts", () => {
    expect(keptTranscriptText([], SAVED_AT)).toBeNull();
    expect(keptTranscriptText([output([])], SAVED_AT)).toBeNull();
  });
});

describe("reading a kept transcript", () => {
  const file = (messages: unknown[], version: unknown = 1) => JSON.stringify({ version, savedAt: SAVED_AT, messages });

  it.each([
    ["truncated", file([{ kind: "command", text: "ls", timestamp: 1 }]).slice(0, 40)],
    ["not an object", "[1, 2, 3]"],
    ["of a future version", file([], 2)],
    ["without a version", JSON.stringify({ messages: [] })],
    ["with messages that are not a list", JSON.stringify({ version: 1, messages: { 0: {} } })],
  ])("refuses a file %s", (_, text) => {
    expect(readKeptTranscript(text)).toBeNull();
  });

  it("shows markup and escape codes in the text as text", () => {
    const kept = readKeptTranscript(
      file([
        { kind: "command", text: "echo \x1b]0;title\x07 <b>", timestamp: 1 },
        { kind: "output", rows: ["<img src=x onerror=alert(1)>", ["\x1b[31mred\x1b[0m\u009b2J", [0, "color:#cc0000"]], "tab\there\nnewline"], timestamp: 2 },
      ]),
    )!;
    expect(kept.messages[0]!.text).toBe("echo ␛]0;title␇ <b>");
    const rows = kept.messages[1]!.rows!;
    expect(rows.map((row) => row.text)).toEqual(["<img src=x onerror=alert(1)>", "␛[31mred␛[0m\ufffd2J", "tab␉here␊newline"]);
    expect(rows[0]!.runs).toBeNull();
    expect(escapeHtml(rows[0]!.text)).toBe("&lt;img src=x onerror=alert(1)&gt;");
  });

  it.each([
    ["color:#cc0000;font-weight:bold", true],
    ["", true],
    [`color:${DEFAULT_BACKGROUND};background:${DEFAULT_FOREGROUND}`, true],
    ["text-decoration:underline line-through", true],
    ["color:red", false],
    ["color:#CC0000", false],
    ["color:#cc0000;background:url(https://example.com/x)", false],
    ["color:#cc0000;color:#00cc00", false],
    ['color:#cc0000"><script>alert(1)</script>', false],
    ["color: #cc0000", false],
    ["color:#cc0000;", false],
    ["position:fixed", false],
    ["opacity:0", false],
    ["font-weight:bold;font-weight:bold", false],
    ["color:var(--evil)", false],
  ])("takes the style %j only when our formatter writes such: %s", (style, taken) => {
    expect(isFormattedStyle(style)).toBe(taken);
    const kept = readKeptTranscript(file([{ kind: "output", rows: [["styled", [0, style]]], timestamp: 1 }]))!;
    expect(kept.messages[0]!.rows![0]!.runs).toEqual(taken && style !== "" ? [{ start: 0, style }] : null);
  });

  it("takes every style our formatter writes", () => {
    const colors = [null, ANSI_PALETTE[1]!, ANSI_PALETTE[200]!, "#0a0b0c", DEFAULT_BACKGROUND, DEFAULT_FOREGROUND];
    const flags = [false, true];
    for (const fg of colors) {
      for (const bg of colors) {
        for (const bold of flags) {
          for (const dim of flags) {
            for (const italic of flags) {
              for (const underline of flags) {
                for (const strikethrough of flags) {
                  const style: TextStyle = { fg, bg, bold, dim, italic, underline, strikethrough };
                  expect(isFormattedStyle(styleToCss(style)), styleToCss(style)).toBe(true);
                }
              }
            }
          }
        }
      }
    }
  });

  it("drops runs out of place, messages of unknown kinds and fields of the wrong type", () => {
    const kept = readKeptTranscript(
      file([
        { kind: "output", rows: [["abcdef", [0, "font-weight:bold", 2.5, "font-style:italic", 99, "opacity:0.6", 4, "opacity:0.6", 3, "color:#00cc00"]]], exitStatus: "2", durationMs: -5, timestamp: 3 },
        { kind: "script", text: "alert(1)" },
        { kind: "command", text: 42 },
        { kind: "output", rows: [17, null, ["only text"]] },
        "text",
        null,
      ]),
    )!;
    expect(kept.messages).toHaveLength(1);
    const [message] = kept.messages;
    expect(message!.rows).toEqual([{ text: "abcdef", runs: [{ start: 0, style: "font-weight:bold" }, { start: 4, style: "opacity:0.6" }] }]);
    expect(message!.exitStatus).toBeUndefined();
    expect(message!.durationMs).toBeUndefined();
  });

  it("cuts a file written past the caps to the last rows", () => {
    const rows = Array.from({ length: 200_000 }, (_, index) => String(index));
    const kept = readKeptTranscript(file([{ kind: "output", rows, timestamp: 1 }, { kind: "command", text: "last", timestamp: 2 }]))!;
    const texts = kept.messages.flatMap((message) => (message.rows ? message.rows.map((row) => row.text) : [message.text]));
    expect(texts.length).toBeLessThanOrEqual(KEPT_ROW_CAP);
    expect(texts.slice(-2)).toEqual(["199999", "last"]);
  });
});
