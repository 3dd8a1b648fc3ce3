import { describe, expect, it } from "vitest";
import { isPlainRun } from "./plain-run";
import { TerminalScreen } from "./terminal-screen";

describe("isPlainRun", () => {
  it.each([
    ["lines ended by CR LF", "1\r\n2\r\nthree and more\r\n", true],
    ["a partial last line", "1\r\n2", true],
    ["a line feed alone", "1\n2\r\n", false],
    ["a carriage return alone", "50%\r100%\r\n", false],
    ["a carriage return at the end", "1\r\n2\r", false],
    ["an escape sequence", "\x1b[31mred\x1b[0m\r\n", false],
    ["a tab", "a\tb\r\n", false],
    ["text beyond ASCII", "café\r\n", false],
    ["a bell", "ding\x07\r\n", false],
  ])("%s", (_case, text, plain) => {
    expect(isPlainRun(text)).toBe(plain);
  });
});

// Output that the screen may take in by skipping most of it must leave exactly what the emulator
// alone leaves: the transcript's lines, the screen and the cursor. (The emulator's own scrollback
// is not compared: after a skip it holds only what scrolled since.)
describe("a long run of plain lines", () => {
  const numbered = (from: number, to: number, prefix = "") =>
    Array.from({ length: to - from + 1 }, (_, index) => `${prefix}${from + index}\r\n`).join("");
  const long = (count: number, width: number) =>
    Array.from({ length: count }, (_, index) => `${index}:`.padEnd(width, "x") + "\r\n").join("");

  /** Feeds the writes in order, capturing from `captureAfter` writes on; answers all it shows. */
  async function run(skips: boolean, writes: string[], captureAfter: number) {
    const listener = { reply: () => {}, mark: () => {}, workingDirectory: () => {}, alternateScreen: () => {} };
    const screen = new TerminalScreen(listener, { skipsPlainRuns: skips });
    // A skip ends in the emulator clearing its screen and scrollback.
    let clears = 0;
    const write = screen.terminal.write.bind(screen.terminal);
    screen.terminal.write = (data: string | Uint8Array, callback?: () => void) => {
      if (data === "\x1b[H\x1b[2J\x1b[3J") clears += 1;
      write(data, callback);
    };
    const transcript: string[] = [];
    for (const [index, text] of writes.entries()) {
      if (index === captureAfter) screen.startCapture();
      await new Promise<void>((parsed) => screen.write(text, parsed));
      transcript.push(...screen.takeFinalLines().map((line) => `${line.text}|${line.html}`));
    }
    transcript.push(...screen.finishCapture().map((line) => `${line.text}|${line.html}`));
    const buffer = screen.terminal.buffer.normal;
    const rows: string[] = [];
    for (let index = buffer.baseY; index < buffer.length; index++) {
      const line = buffer.getLine(index)!;
      rows.push(`${line.isWrapped ? "+" : " "}${line.translateToString(true)}`);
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
    ["ending in a partial line", ["x\r\n", numbered(1, 20000) + "no end"], 1, true],
    ["with blanks at line ends", ["x\r\n", numbered(1, 20000, "   ").replaceAll("\r\n", "   \r\n")], 1, true],
    ["over rows that hold text below the cursor", [numbered(1, 30) + "\x1b[10;1H", numbered(1, 20000)], 1, true],
    ["without a capture", [numbered(1, 20000), numbered(1, 100)], 5, true],
    ["after colours left on", ["\x1b[31mred from here\r\n", numbered(1, 20000)], 0, false],
    ["inside a scroll region", ["\x1b[5;20r\x1b[20;1H", numbered(1, 20000)], 1, false],
    ["after an escape sequence cut in two", ["x\r\n\x1b[3", "1mred\r\n" + numbered(1, 20000)], 1, false],
  ])("%s", async (_case, writes, captureAfter, skips) => {
    const skipping = await run(true, writes, captureAfter);
    const parsing = await run(false, writes, captureAfter);
    expect(skipping.skipped).toBe(skips);
    expect(parsing.skipped).toBe(false);
    expect(skipping.cursor).toEqual(parsing.cursor);
    expect(skipping.rows).toEqual(parsing.rows);
    expect(skipping.transcript.length).toBe(parsing.transcript.length);
    expect(skipping.transcript).toEqual(parsing.transcript);
  });
});
