import { Terminal } from "@xterm/xterm";
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { CsiCountClamp, type ScreenExtent } from "./csi-count-clamp";
import { SCREEN_SCROLLBACK, TerminalScreen } from "./terminal-screen";

const COLUMNS = 40;
const ROWS = 12;
const EXTENT: ScreenExtent = { columns: COLUMNS, rows: ROWS, scrollback: SCREEN_SCROLLBACK };
const HUGE = 999_999_999;

/** Numbered rows of letters, the cursor in the middle of the screen. */
const FILLED =
  Array.from({ length: ROWS }, (_, row) => `${String(row).padStart(2, "0")} ${"abcdefghijklmnopqrstuvwxyz".slice(row)}`).join("\r\n") +
  "\x1b[6;9H";

/** More than enough to clear the screen and its history. */
const PAST_ALL = COLUMNS * (ROWS + SCREEN_SCROLLBACK) + 3;
/** REP past the screen and its history: each further line changes only where the cursor ends. */
const SAME_PLACE_IN_A_LINE = (HUGE % COLUMNS) + COLUMNS * (ROWS + SCREEN_SCROLLBACK + 1);

/**
 * Each sequence whose count the emulator loops over, with the count left open, and a count the
 * bare emulator can take that must leave the screen as the huge one does.
 */
const COUNTED: [name: string, sequence: (count: number) => string, equivalent?: number][] = [
  ["scroll up (SU)", (n) => `\x1b[${n}S`],
  ["scroll down (SD)", (n) => `\x1b[${n}T`],
  ["insert lines (IL)", (n) => `\x1b[${n}L`],
  ["delete lines (DL)", (n) => `\x1b[${n}M`],
  ["insert characters (ICH)", (n) => `\x1b[${n}@`],
  ["delete characters (DCH)", (n) => `\x1b[${n}P`],
  ["erase characters (ECH)", (n) => `\x1b[${n}X`],
  ["tab forward (CHT)", (n) => `\x1b[${n}I`],
  ["tab backward (CBT)", (n) => `\x1b[${n}Z`],
  ["scroll left (SL)", (n) => `\x1b[${n} @`],
  ["scroll right (SR)", (n) => `\x1b[${n} A`],
  ["insert columns (DECIC)", (n) => `\x1b[${n}'}`],
  ["delete columns (DECDC)", (n) => `\x1b[${n}'~`],
  ["repeat the preceding character (REP)", (n) => `x\x1b[${n}b`, SAME_PLACE_IN_A_LINE],
  ["repeat a wide character (REP)", (n) => `界\x1b[${n}b`, SAME_PLACE_IN_A_LINE],
  ["scroll up through C1 CSI", (n) => `\x9b${n}S`],
  ["insert lines with a newline inside the count", (n) => `\x1b[${String(n).slice(0, 3)}\n${String(n).slice(3)}L`],
  ["delete lines with leading zeros", (n) => `\x1b[0000000000000000${n}M`],
];

const screenOf = (terminal: Terminal): string[] => {
  const buffer = terminal.buffer.active;
  return Array.from({ length: terminal.rows }, (_, row) => buffer.getLine(buffer.baseY + row)?.translateToString(true) ?? "");
};

function parsedByScreen(chunks: string[]): Promise<string[]> {
  const screen = new TerminalScreen(
    { reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: () => {} },
    { columns: COLUMNS, rows: ROWS },
  );
  return new Promise((done) => {
    chunks.forEach((chunk, index) => {
      screen.write(chunk, index < chunks.length - 1 ? () => {} : () => done(screenOf(screen.terminal)));
    });
  }).finally(() => screen.dispose()) as Promise<string[]>;
}

function parsedByBareEmulator(data: string): Promise<string[]> {
  const terminal = new Terminal({ cols: COLUMNS, rows: ROWS, scrollback: SCREEN_SCROLLBACK, allowProposedApi: true });
  return new Promise<string[]>((done) => terminal.write(data, () => done(screenOf(terminal)))).finally(() => terminal.dispose());
}

describe("a count larger than the screen", () => {
  // Without the clamp each of these keeps the emulator busy for minutes (REP of this count
  // cannot even allocate its repetition), and the test runs out of time.
  it.each(COUNTED)("%s leaves the screen as a count past the screen's size does", async (_name, sequence, equivalent = PAST_ALL) => {
    const expected = await parsedByBareEmulator(FILLED + sequence(equivalent) + "MARK");
    expect(await parsedByScreen([FILLED + sequence(HUGE) + "MARK"])).toEqual(expected);
  });

  it.each(COUNTED)("%s is lowered when chunks split it anywhere", async (_name, sequence, equivalent = PAST_ALL) => {
    const expected = await parsedByBareEmulator(FILLED + sequence(equivalent) + "MARK");
    const data = sequence(HUGE) + "MARK";
    for (let cut = 1; cut < data.length; cut++) {
      expect(await parsedByScreen([FILLED, data.slice(0, cut), data.slice(cut)]), `cut at ${cut}`).toEqual(expected);
    }
  });
});

describe("CsiCountClamp", () => {
  it.each([
    ["a count the screen holds", "\x1b[12S\x1b[40@x\x1b[5b"],
    ["colours and modes with large numbers", "\x1b[38;2;255;128;0m\x1b[?2004h\x1b[?1049l\x1b[4;1080;1920t"],
    ["a count on a sequence with a prefix the emulator has no loop for", "\x1b[?999999999S\x1b[>999999999b"],
    ["a count in a title or a link", "\x1b]0;999999999S\x07\x1b]8;;https://x/999999999L\x1b\\"],
    ["a sequence that ends before its final byte", "\x1b[999999999\x1b[m\x1b[999999999\x18S"],
    ["text around an ESC that starts no control sequence", "a\x1b(Bb\x1b7\x1b8c\x1bMd"],
  ])("passes %s through unchanged", (_name, data) => {
    expect(new CsiCountClamp().clamp(data, EXTENT)).toBe(data);
  });

  it.each([
    ["a count", "a\x1b[999999999Sb", "a\x1b[12Sb"],
    ["a count with a subparameter", "\x1b[999999999:5L", "\x1b[12:5L"],
    ["a control inside the sequence, which runs first", "\x1b[99\r9999999M", "\r\x1b[12M"],
  ])("rewrites %s", (_name, data, expected) => {
    expect(new CsiCountClamp().clamp(data, EXTENT)).toBe(expected);
  });

  it("drops a sequence too long to hold, keeping the controls inside it", () => {
    const clamp = new CsiCountClamp();
    const long = "\x1b[" + "0".repeat(4000) + "\n" + "9".repeat(20);
    expect(clamp.clamp("a" + long, EXTENT)).toBe("a\n");
    expect(clamp.clamp("999S" + "b", EXTENT)).toBe("b");
  });

  it("gives the same bytes whichever way a stream is cut into chunks", () => {
    const pieces = fc.constantFrom("x", "\x1b[", "\x9b", "999999999", "12", ";", ":", "?", " ", "'", "S", "L", "b", "m", "\r\n", "\x1b", "]0;t\x07", "\x18", "\x7f", "é");
    fc.assert(
      fc.property(fc.array(pieces, { maxLength: 40 }), fc.array(fc.nat(), { maxLength: 6 }), (parts, cuts) => {
        // CAN ends whatever sequence is still open, so nothing stays held at the end.
        const stream = parts.join("") + "\x18";
        const points = [...new Set(cuts.map((cut) => cut % stream.length))].sort((a, b) => a - b);
        const clamp = new CsiCountClamp();
        let chunked = "";
        let from = 0;
        for (const point of [...points, stream.length]) {
          chunked += clamp.clamp(stream.slice(from, point), EXTENT);
          from = point;
        }
        expect(chunked).toBe(new CsiCountClamp().clamp(stream, EXTENT));
      }),
    );
  });
});
