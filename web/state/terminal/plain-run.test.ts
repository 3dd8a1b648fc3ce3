import type { IBufferCell } from "@xterm/xterm";
import { describe, expect, it } from "vitest";
import { plainRows } from "./plain-run";
import { joinRows, type RowPiece, type TranscriptRow } from "../transcript/transcript-row";
import { TerminalScreen, type ScreenOptions } from "./terminal-screen";

describe("what a plain run may hold", () => {
  const isPlainRun = (text: string) => plainRows(text, text.length, () => "") !== null;

  it.each([
    ["lines ended by CR LF", "1\r\n2\r\nthree and more\r\n", true],
    ["a partial last line", "1\r\n2", true],
    ["a line feed alone", "1\n2\r\n", false],
    ["a carriage return alone", "50%\r100%\r\n", false],
    ["a carriage return at the end", "1\r\n2\r", false],
    ["colour changes that end in the default colours", "\x1b[1;31mred\x1b[22;38;5;200;48;2;1;2;3mmore\x1b[m\r\n", true],
    ["colours left on at the end", "\x1b[31mred\r\n", false],
    ["colours reset by an empty last parameter", "\x1b[31mred\x1b[1;m\r\n", true],
    ["an underline", "\x1b[4mlink\x1b[0m\r\n", false],
    ["a 256-colour change without its index", "\x1b[38;5m\x1b[0m\r\n", false],
    ["a true colour out of range", "\x1b[38;2;1;2;300mx\x1b[0m\r\n", false],
    ["sub-parameters", "\x1b[38:5:1mx\x1b[0m\r\n", false],
    ["a cursor movement", "up\x1b[2Aover\r\n", false],
    ["a colour change cut off at the end", "x\r\n\x1b[3", false],
    ["a tab", "a\tb\r\n", false],
    ["text beyond ASCII", "café\r\n", false],
    ["a bell", "ding\x07\r\n", false],
  ])("%s", (_case, text, plain) => {
    expect(isPlainRun(text)).toBe(plain);
  });
});

describe("lines that end in a reset", () => {
  // A line ending in ESC [ 0 m is read ahead of time only as far as a pattern allows; ended by
  // a change that leaves colours as they were, the same line has each change applied as it is read.
  const rowsOf = (text: string) =>
    plainRows(text, text.length, (fg, bg) => `${fg}/${bg}`)?.map((row) => [row.text, row.runs]) ?? null;
  const single = Array.from({ length: 300 }, (_, value) => String(value));
  const extended = ["38;5;255", "38;5;256", "48;5;", "038;005;7", "38;5;012", "38;2;1;2;3", "48;2;255;0;256", "38;2;1;2", "38;4;1", "38;5"];
  const lists = ["", ";", "0;1;2;3;7;9", "1;2;3;7;9;0;1", "31;1;38;5;9;48;2;9;9;9;22;0", "00;000;0000", "1:2", "?1"];

  it("follows every colour change as it does without the reset", () => {
    const differing = [...single, ...extended, ...lists].filter((parameters) => {
      const line = `a\x1b[${parameters}mb`;
      const ended = rowsOf(`${line}\x1b[0m\r\n`.repeat(3));
      return JSON.stringify(ended) !== JSON.stringify(rowsOf(`${line}\x1b[0;39m\r\n`.repeat(3)));
    });
    expect(differing).toEqual([]);
  });

  it("leaves a line that goes on past where the run stops to the emulator", () => {
    const text = "\x1b[31ma\x1b[0m\r\nbc\x1b[32md\x1b[0m\r\n";
    expect(plainRows(text, text.indexOf("c"), () => "")?.map((row) => row.text)).toEqual(["a"]);
  });
});

// Output that the screen may take in by skipping most of it must leave exactly what the emulator
// alone leaves: the transcript's lines, the screen and the cursor. (The emulator's own scrollback
// is not compared: after a skip it holds only what scrolled since.)
describe("a long run of plain lines", () => {
  const ESC = "\x1b";
  /** Everything the cell's public getters tell of its colours and attributes. */
  const attributesOf = (cell: IBufferCell) =>
    [
      cell.getFgColorMode(),
      cell.getFgColor(),
      cell.getBgColorMode(),
      cell.getBgColor(),
      cell.isBold(),
      cell.isDim(),
      cell.isItalic(),
      cell.isUnderline(),
      cell.isBlink(),
      cell.isInverse(),
      cell.isInvisible(),
      cell.isStrikethrough(),
      cell.isOverline(),
    ].join(",");
  const numbered = (from: number, to: number, prefix = "") =>
    Array.from({ length: to - from + 1 }, (_, index) => `${prefix}${from + index}\r\n`).join("");
  const long = (count: number, width: number) =>
    Array.from({ length: count }, (_, index) => `${index}:`.padEnd(width, "x") + "\r\n").join("");

  /** A listing in which every field has its colours, including true colour and inverse. */
  const coloured = (count: number, width = 0) =>
    Array.from({ length: count }, (_, index) => {
      const name = `${ESC}[1;38;5;${index % 256}mfile-${index}${ESC}[0m`;
      const fields = `${ESC}[1;34md${ESC}[33mr${ESC}[31mw${ESC}[0m ${ESC}[2;3m${index % 9}${ESC}[22;23m ${ESC}[38;2;${index % 256};9;200mann${ESC}[31m!${ESC}[39m`;
      const marked = `${ESC}[7m${ESC}[42m rev ${ESC}[27m${ESC}[9mgone${ESC}[29m${ESC}[49m ${ESC}[93;104mbright${ESC}[0m`;
      return `${fields} ${marked} ${name}${"-".repeat(width)}${ESC}[41m   ${ESC}[0m\r\n`;
    }).join("");

  /** Feeds the writes in order, capturing from `captureAfter` writes on; answers all it shows. */
  async function run(options: ScreenOptions, writes: string[], captureAfter: number) {
    const listener = { reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: () => {} };
    const screen = new TerminalScreen(listener, options);
    // A skip ends in the emulator clearing its screen and scrollback.
    let clears = 0;
    const clear = screen.terminal.clear.bind(screen.terminal);
    screen.terminal.clear = () => {
      clears += 1;
      clear();
    };
    // The rows as the transcript joins them: a piece that continues a line joins its row.
    const transcript: TranscriptRow[] = [];
    const take = (pieces: RowPiece[]) => {
      for (const piece of pieces) {
        if (piece.continues && transcript.length > 0) transcript.push(joinRows(transcript.pop()!, piece));
        else transcript.push({ text: piece.text, runs: piece.runs });
      }
    };
    for (const [index, text] of writes.entries()) {
      if (index === captureAfter) screen.startCapture();
      await new Promise<void>((parsed) => screen.write(text, parsed));
      take(screen.takeFinalLines());
    }
    take(screen.finishCapture());
    const buffer = screen.terminal.buffer.normal;
    const rows: string[] = [];
    for (let index = buffer.baseY; index < buffer.length; index++) {
      const line = buffer.getLine(index)!;
      const cell = buffer.getNullCell();
      const styles: string[] = [];
      for (let column = 0; column < line.length; column++) {
        line.getCell(column, cell);
        if (!cell.isAttributeDefault()) styles.push(`${column}:${attributesOf(cell)}`);
      }
      rows.push(`${line.isWrapped ? "+" : " "}${line.translateToString(true)} ${styles.join(" ")}`);
    }
    const shown = { transcript, rows, cursor: [buffer.cursorX, buffer.cursorY], skipped: clears > 0 };
    screen.dispose();
    return shown;
  }

  // Each case: the writes, how many of them come before the capture starts, and whether the
  // screen is plain enough for lines to be skipped at all.
  it.each([
    ["after a prompt, captured from mid-line", ["$ seq 1 20000\r\n", numbered(1, 20000)], 0, true],
    ["in several chunks, each cut mid-line", ["$ run\r\n", numbered(1, 9000).slice(0, 40_001), numbered(1, 9000).slice(40_001), numbered(9001, 30000)], 1, true],
    ["with lines wider than the screen and lines exactly as wide", ["go\r\n", long(300, 200) + long(9000, 90) + long(9000, 80) + "\r\n\r\n" + long(9000, 81)], 1, true],
    ["of short lines with blank ones and characters the markup escapes", ["x\r\n", numbered(1, 20000, "<a&b> ").replaceAll("0\r\n", "0\r\n\r\n")], 1, true],
    ["ending in a partial line", ["x\r\n", numbered(1, 20000) + "no end"], 1, true],
    ["with blanks at line ends", ["x\r\n", numbered(1, 20000, "   ").replaceAll("\r\n", "   \r\n")], 1, true],
    ["over rows that hold text below the cursor", [numbered(1, 30) + "\x1b[10;1H", numbered(1, 20000)], 1, true],
    ["onto blanked rows, one of them continuing the row above", ["\r\n" + "a".repeat(85) + "\x1b[1K\x1b[2;1H\x1b[2K", numbered(1, 20000)], 1, true],
    ["without a capture", [numbered(1, 20000), numbered(1, 100)], 5, true],
    ["of coloured lines, some wider than the screen", ["$ ls\r\n", coloured(3000) + coloured(2000, 60)], 1, true],
    ["of colours carried from line to line", ["x\r\n", numbered(1, 8000).replaceAll("0\r\n", `0\r\n${ESC}[32m`).replaceAll("5\r\n", `5${ESC}[0m\r\n`)], 1, true],
    ["of coloured lines left in colour at the end of the run", ["x\r\n", coloured(200) + `${ESC}[35m` + numbered(1, 30)], 1, false],
    ["of coloured lines with an underline among them", ["x\r\n", coloured(100) + `${ESC}[4mu${ESC}[0m\r\n` + coloured(100)], 1, false],
    ["after colours left on", ["\x1b[31mred from here\r\n", numbered(1, 20000)], 0, false],
    ["inside a scroll region", ["\x1b[5;20r\x1b[20;1H", numbered(1, 20000)], 1, false],
    ["after an escape sequence cut in two", ["x\r\n\x1b[3", "1mred\r\n" + numbered(1, 20000)], 1, false],
  ])("%s", async (_case, writes, captureAfter, skips) => {
    const skipping = await run({}, writes, captureAfter);
    const parsing = await run({ skipsPlainRuns: false }, writes, captureAfter);
    // As a page whose emulator's internals are not as expected: nothing skipped, and each chunk
    // parsed on a later turn.
    const publicOnly = await run({ internals: null }, writes, captureAfter);
    expect(skipping.skipped).toBe(skips);
    expect(parsing.skipped).toBe(false);
    expect(publicOnly.skipped).toBe(false);
    for (const other of [parsing, publicOnly]) {
      expect(skipping.cursor).toEqual(other.cursor);
      expect(skipping.rows).toEqual(other.rows);
      expect(skipping.transcript).toEqual(other.transcript);
    }
  });
});
