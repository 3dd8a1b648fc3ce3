import { Terminal } from "@xterm/xterm";
import { afterEach, describe, expect, it } from "vitest";
import { ScreenLineReader } from "./screen-row-reader";
import { styledStretches, type TranscriptRow } from "../transcript/transcript-row";

/** A row's runs written as spans, to compare whole rows at a glance; nothing is escaped. */
function spans(row: TranscriptRow): string {
  return styledStretches(row)
    .map(([start, end, style]) => (style === "" ? row.text.slice(start, end) : `<span style="${style}">${row.text.slice(start, end)}</span>`))
    .join("");
}

let terminal: Terminal | null = null;

afterEach(() => {
  terminal?.dispose();
  terminal = null;
});

/** The first row of a 20-column screen after `output`, read from `start`. */
async function firstRow(output: string, start = 0) {
  terminal = new Terminal({ cols: 20, rows: 4, allowProposedApi: true });
  await new Promise<void>((resolve) => terminal!.write(output, resolve));
  const reader = new ScreenLineReader(terminal.buffer.normal.getNullCell());
  return reader.render(terminal.buffer.normal.getLine(0)!, start);
}

describe("a row of the screen as transcript text and styles", () => {
  // Each row guards one way the fast paths could lose or misplace a character or a style.
  it.each([
    ["plain text", "hello world", 0, "hello world", "hello world"],
    ["spaces a program wrote after the text", "ls   ", 0, "ls", "ls"],
    ["coloured spaces after the text", "ok\x1b[41m   \x1b[0m", 0, "ok", "ok"],
    ["markup characters in plain text", "<a & b>", 0, "<a & b>", "<a & b>"],
    ["a row read from a column on", "$ echo hi", 2, "echo hi", "echo hi"],
    ["cells skipped inside the text", "a\x1b[5Cb", 0, "a     b", "a     b"],
    ["wide characters", "界界 x", 0, "界界 x", "界界 x"],
    ["a wide character last", "ab界", 0, "ab界", "ab界"],
    ["a combining accent", "cafe\u0301", 0, "cafe\u0301", "cafe\u0301"],
    [
      "colour after a wide character",
      "界\x1b[32mok\x1b[0m!",
      0,
      "界ok!",
      '界<span style="color:#00cc00">ok</span>!',
    ],
    [
      "one style set twice in a row",
      "\x1b[31mre\x1b[31md\x1b[0m",
      0,
      "red",
      '<span style="color:#cc0000">red</span>',
    ],
    // Blink is not drawn, so it must not split a run of the same colour.
    [
      "attributes the transcript does not draw",
      "\x1b[31mre\x1b[5md\x1b[0m",
      0,
      "red",
      '<span style="color:#cc0000">red</span>',
    ],
    [
      "styles that change from cell to cell",
      "\x1b[1ma\x1b[0;3mb\x1b[0;4mc\x1b[0;9md\x1b[0;2me\x1b[0m f",
      0,
      "abcde f",
      '<span style="font-weight:bold">a</span><span style="font-style:italic">b</span>' +
        '<span style="text-decoration:underline">c</span><span style="text-decoration:line-through">d</span>' +
        '<span style="opacity:0.6">e</span> f',
    ],
    [
      "the same colour from the 16-colour and the 256-colour palette",
      "\x1b[31ma\x1b[38;5;1mb\x1b[0m",
      0,
      "ab",
      '<span style="color:#cc0000">ab</span>',
    ],
    ["a curly underline", "\x1b[4:3mu\x1b[0m", 0, "u", '<span style="text-decoration:underline">u</span>'],
    [
      "inverse video in the default colours, then with a true colour",
      "\x1b[7mi\x1b[38;2;1;2;3mj\x1b[0m",
      0,
      "ij",
      '<span style="color:var(--bg);background:var(--text-primary)">i</span><span style="color:var(--bg);background:#010203">j</span>',
    ],
    ["an empty row", "", 0, "", ""],
  ])("reads %s", async (_case, output, start, text, styled) => {
    const row = await firstRow(output, start);
    expect(row.text).toBe(text);
    expect(spans(row)).toBe(styled);
  });

  it("keeps the blanks where a line wraps on, and tells a row that continues the one above", async () => {
    terminal = new Terminal({ cols: 10, rows: 4, allowProposedApi: true });
    await new Promise<void>((resolve) => terminal!.write("abcd      efgh", resolve));
    const reader = new ScreenLineReader(terminal.buffer.normal.getNullCell());
    const first = terminal.buffer.normal.getLine(0)!;
    const second = terminal.buffer.normal.getLine(1)!;
    expect(reader.render(first, 0, first.length, true)).toMatchObject({ text: "abcd      ", continues: false });
    expect(reader.render(second)).toMatchObject({ text: "efgh", continues: true });
  });

  it("gives each of many true colours its own style, past the reader's cache of styles", async () => {
    terminal = new Terminal({ cols: 4, rows: 2, scrollback: 0, allowProposedApi: true });
    const reader = new ScreenLineReader(terminal.buffer.normal.getNullCell());
    for (let value = 0; value < 5000; value += 7) {
      await new Promise<void>((resolve) => terminal!.write(`\x1b[H\x1b[38;2;0;${value >> 8};${value & 0xff}mx\x1b[0m`, resolve));
      const hex = (value & 0xffff).toString(16).padStart(6, "0");
      expect(spans(reader.render(terminal.buffer.normal.getLine(0)!))).toBe(`<span style="color:#${hex}">x</span>`);
    }
  });
});
