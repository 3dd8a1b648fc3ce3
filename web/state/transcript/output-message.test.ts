import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { renderAnsi, stripAnsi } from "./ansi-renderer";
import {
  appendToOutputMessage,
  batchMarkup,
  commitRenderedLines,
  countLines,
  MESSAGE_HTML_CAP,
  MESSAGE_HTML_KEEP,
  MESSAGE_TEXT_CAP,
  MESSAGE_TEXT_KEEP,
  newOutputMessage,
  stripTrailingPrompt,
  trimMarkup,
  trimTranscript,
} from "./output-message";
import { systemMessage, type TabMessage } from "../tabs/tab-records";

function lines(count: number, prefix = "line"): string {
  return Array.from({ length: count }, (_, index) => `${prefix} ${index + 1}`).join("\n");
}

const ESC = "\x1b";

const TEXT_TOKEN = /^(?:[^<>&]|&amp;|&lt;|&gt;)+/;
const OPEN_TAG = /^<span style="[a-z-]+:[^"<>;]+(?:;[a-z-]+:[^"<>;]+)*">/;

/** Escaped text, and spans that hold text and never nest: the only markup the renderer writes. */
function expectWellFormed(html: string): void {
  let rest = html;
  let open = false;
  while (rest.length > 0) {
    const text = TEXT_TOKEN.exec(rest);
    const tag = OPEN_TAG.exec(rest);
    if (text) {
      rest = rest.slice(text[0].length);
    } else if (rest.startsWith("</span>")) {
      expect(open, "a span closed that was not open").toBe(true);
      open = false;
      rest = rest.slice(7);
    } else if (tag) {
      expect(open, "a span opened inside another").toBe(false);
      open = true;
      rest = rest.slice(tag[0].length);
    } else {
      expect.fail(`unexpected markup at ${JSON.stringify(rest.slice(0, 30))}`);
    }
  }
  expect(open, "a span left open").toBe(false);
}

/** The text that markup shows. */
function shownText(html: string): string {
  return html
    .replace(/<[^>]*>/g, "")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&amp;/g, "&");
}

/** A message made of raw output batches the way the output pipeline makes it. */
function messageOf(batches: readonly string[]): TabMessage {
  const [first, ...rest] = batches;
  const message = newOutputMessage(stripAnsi(first!).trim(), batchMarkup(first!), 0);
  for (const batch of rest) appendToOutputMessage(message, stripAnsi(batch).trim(), batchMarkup(batch));
  return message;
}

describe("stripTrailingPrompt", () => {
  it.each([
    ["out\nuser@host ~ % ", "out\n"],
    ["out\n$ \n\n", "out\n"],
    ["out\nDownloading 100%", "out\n"],
    ["only a prompt %", "only a prompt %"],
    ["out\nprice: 5$ each", "out\nprice: 5$ each"],
    ["a\nb\n", "a\nb\n"],
  ])("turns %j into %j", (text, expected) => {
    expect(stripTrailingPrompt(text)).toBe(expected);
  });
});

describe("output messages", () => {
  it("folds a message that arrives with more than 50 lines", () => {
    expect(newOutputMessage(lines(50), "", 0).collapsed).toBeUndefined();
    const long = newOutputMessage(lines(120), "", 0);
    expect(long).toMatchObject({ kind: "output", lineCount: 120, collapsed: true, isComplete: false });
  });

  it("unfolds on an append that stays at 50 lines and keeps that choice as the message grows", () => {
    const message = newOutputMessage(lines(10), "", 0);
    appendToOutputMessage(message, lines(10), "");
    expect(message).toMatchObject({ lineCount: 20, collapsed: false, _cacheVersion: 1 });
    appendToOutputMessage(message, lines(40), "");
    expect(message).toMatchObject({ lineCount: 60, collapsed: false, _cacheVersion: 2 });
  });

  it("folds a message that first passes 50 lines in one append", () => {
    const message = newOutputMessage(lines(10), "", 0);
    appendToOutputMessage(message, lines(45), "");
    expect(message.collapsed).toBe(true);
  });

  it("joins appends to text and markup with a line break", () => {
    const message = newOutputMessage("a", "<b>", 0);
    appendToOutputMessage(message, "b", "&amp;");
    expect(message.text).toBe("a\nb");
    expect(message.html).toBe("<b>\n&amp;");
  });
});

/** Raw output of `count` lines made by `line`, `perBatch` lines to a batch. */
function batchesOf(line: (index: number) => string, count: number, perBatch: number): string[] {
  const batches: string[] = [];
  for (let first = 0; first < count; first += perBatch) {
    const lines: string[] = [];
    for (let index = first; index < Math.min(count, first + perBatch); index++) lines.push(line(index));
    batches.push(lines.join("\n"));
  }
  return batches;
}

const PERMISSION_COLOURS = ["1;34", "33", "31", "32", "33", "31", "32", "33", "31", "32"];

/** A coloured `ls -l` line: its markup is about fifteen times its text. */
function listingLine(index: number): string {
  const permissions = [..."drwxr-xr-x"].map((letter, at) => `${ESC}[${PERMISSION_COLOURS[at]}m${letter}`).join("");
  return `${permissions}${ESC}[0m ann ${ESC}[1;32m${index * 37}${ESC}[0m ${ESC}[1;38;5;${index % 256}m<file&${index}>${ESC}[0m`;
}

/** A batch in red from its first line to its last, so the span is open wherever the batch is cut. */
function redBatch(index: number): string {
  return `${ESC}[31m` + Array.from({ length: 400 }, (_, at) => `error ${index}.${at}: a < b`).join("\n") + `${ESC}[0m`;
}

/** A line of 60000 characters, longer than a message keeps, in alternating styles and with emoji. */
function longLine(index: number): string {
  return `${index} ` + `${ESC}[1m<😀&${ESC}[0m plain ${ESC}[36mcyan${ESC}[0m `.repeat(3000);
}

describe("message size cap", () => {
  const streams: Array<[string, string[], boolean]> = [
    ["a listing with a colour for every letter", batchesOf(listingLine, 3000, 50), false],
    ["red lines under one span per batch", Array.from({ length: 40 }, (_, index) => redBatch(index)), false],
    ["plain lines full of characters the markup escapes", batchesOf((index) => `${index} a<b>&c`.repeat(8), 20_000, 400), false],
    ["lines longer than a message keeps, in colour and with emoji", Array.from({ length: 6 }, (_, index) => longLine(index)), true],
  ];

  it.each(streams)("keeps the same last lines of text and markup for %s, within the caps", (_, batches, cutsWithinALine) => {
    const fullText = batches.map((batch) => stripAnsi(batch).trim()).join("\n");
    const message = messageOf(batches.slice(0, 1));
    let cuts = 0;
    for (const batch of batches.slice(1)) {
      const text = stripAnsi(batch).trim();
      const html = batchMarkup(batch);
      const uncutLength = message.html.length + 1 + html.length;
      appendToOutputMessage(message, text, html);
      expect(message.text.length).toBeLessThanOrEqual(MESSAGE_TEXT_CAP);
      // An opening tag put back in front of the kept markup may take it past its mark.
      expect(message.html.length).toBeLessThanOrEqual(MESSAGE_HTML_CAP + 100);
      if (message.html.length === uncutLength) continue;
      cuts++;
      // Cut well below the caps, so that cuts are rare...
      expect(message.text.length).toBeLessThanOrEqual(MESSAGE_TEXT_KEEP);
      expect(message.html.length).toBeLessThanOrEqual(MESSAGE_HTML_KEEP + 100);
      // ...but not to nothing.
      expect(Math.max(message.text.length / MESSAGE_TEXT_KEEP, message.html.length / MESSAGE_HTML_KEEP)).toBeGreaterThan(0.5);
    }
    expect(cuts).toBeGreaterThan(0);
    expectWellFormed(message.html);
    expect(shownText(message.html)).toBe(message.text);
    expect(fullText.endsWith(message.text)).toBe(true);
    if (!cutsWithinALine) expect(fullText[fullText.length - message.text.length - 1]).toBe("\n");
    expect(message.lineCount).toBe(countLines(message.text));
  });

  it("opens the span again that is open where the markup is cut", () => {
    const message = messageOf([redBatch(0)]);
    appendToOutputMessage(message, "", "");
    const red = batchesOf((index) => `red line ${index}`, 12_000, 12_000)[0]!;
    appendToOutputMessage(message, red, renderAnsi(`${ESC}[31m${red}${ESC}[0m`));
    expect(message.html.startsWith('<span style="color:#cc0000">red line ')).toBe(true);
    expect(message.html.endsWith("red line 11999</span>")).toBe(true);
    expectWellFormed(message.html);
    expect(shownText(message.html)).toBe(message.text);
  });

  it.each([
    ["text", MESSAGE_TEXT_CAP, false],
    ["text", MESSAGE_TEXT_CAP + 1, true],
    ["markup", MESSAGE_HTML_CAP, false],
    ["markup", MESSAGE_HTML_CAP + 1, true],
  ])("cuts a message whose %s reaches %i characters only past its cap, from both text and markup", (which, length, cut) => {
    const long = "y".repeat(length - 2);
    const message = which === "text" ? newOutputMessage(long, "y", 0) : newOutputMessage("y", long, 0);
    appendToOutputMessage(message, "z", "z");
    if (cut) expect(message).toMatchObject({ text: "z", html: "z", lineCount: 1 });
    else expect(which === "text" ? message.text.length : message.html.length).toBe(length);
  });

  it("cuts a message whose first batch already passes the caps", () => {
    const [batch] = batchesOf(listingLine, 400, 400);
    const message = messageOf([batch!]);
    expect(message.html.length).toBeLessThanOrEqual(MESSAGE_HTML_KEEP + 100);
    expect(shownText(message.html)).toBe(message.text);
    expect(stripAnsi(batch!).endsWith(message.text)).toBe(true);
    expect(message).toMatchObject({ lineCount: countLines(message.text), collapsed: true });
  });

  it("keeps lines of exactly the characters a message keeps whole", () => {
    const kept = "k".repeat(MESSAGE_TEXT_KEEP - 2) + "\nk";
    const message = newOutputMessage("h".repeat(60_000), "h".repeat(60_000), 0);
    appendToOutputMessage(message, kept, kept);
    expect(message).toMatchObject({ text: kept, html: kept, lineCount: 2 });
  });

  it("cuts a single overlong line without splitting a tag, an entity or a surrogate pair", () => {
    for (const shift of [0, 1, 2, 3, 4, 5, 6, 7]) {
      const raw = "p".repeat(shift) + `${ESC}[1m<😀&${ESC}[0m`.repeat(30_000);
      const message = newOutputMessage("", "", 0);
      appendToOutputMessage(message, stripAnsi(raw), batchMarkup(raw));
      const first = message.text.charCodeAt(0);
      expect(first >= 0xdc00 && first <= 0xdfff).toBe(false);
      expectWellFormed(message.html);
      expect(shownText(message.html)).toBe(message.text);
      expect(message.lineCount).toBe(1);
    }
  });
});

describe("committing rendered lines", () => {
  /** Rows whose markup is counted when read, as a skipped flood's coloured rows make theirs. */
  const rowsOf = (count: number, text: (index: number) => string, html: (index: number) => string, reads: number[]) =>
    Array.from({ length: count }, (_, index) => ({
      text: text(index),
      get html() {
        reads[index] = (reads[index] ?? 0) + 1;
        return html(index);
      },
    }));
  const plain = (index: number) => `plain line ${index}`;
  const coloured = (index: number) => `<span style="color:#cc0000">c</span>`.repeat(30) + `&amp;${index}`;
  const colouredText = (index: number) => "c".repeat(30) + `&${index}`;
  const severalLines = (index: number) => `${"m".repeat(999)}\n`.repeat(3) + index;

  // Each case: what the message held before (null: no message yet), the lines, and whether the
  // cut that joining them brings is known before the first of them is read.
  it.each([
    ["a few lines starting a message", null, 5, plain, plain, false],
    ["a few lines added to a message", "before", 5, plain, plain, false],
    ["lines that take a full message past its cap", "x".repeat(MESSAGE_TEXT_CAP - 20), 50, plain, plain, false],
    ["plain lines that alone pass the text cap", "before", 20_000, plain, plain, true],
    ["plain lines that alone pass it, starting a message", null, 20_000, plain, plain, true],
    ["coloured lines that alone pass the markup cap", "before", 3_000, colouredText, coloured, true],
    ["lines whose last is longer than a message keeps", "before", 3, (index: number) => "w".repeat(index === 2 ? 60_000 : 50_000), plain, true],
    ["coloured lines past what a cut keeps, joining a full message", "x".repeat(MESSAGE_TEXT_KEEP), 70, colouredText, coloured, true],
    ["coloured lines past what a cut keeps, joining a short message", "before", 70, colouredText, coloured, false],
    ["lines of several lines each, past what a cut keeps", "x".repeat(MESSAGE_TEXT_KEEP), 30, severalLines, severalLines, false],
  ] as const)("%s end as joining them all would", (_case, before, count, text, html, firstUnread) => {
    const reads: number[] = [];
    const lines = rowsOf(count, text, html, reads);
    const committed = commitRenderedLines(before === null ? null : newOutputMessage(before, before, 0), lines, 0);
    const allText = lines.map((line) => line.text).join("\n");
    const allHtml = Array.from({ length: count }, (_, index) => html(index)).join("\n");
    let joined: TabMessage;
    if (before === null) joined = newOutputMessage(allText, allHtml, 0);
    else appendToOutputMessage((joined = newOutputMessage(before, before, 0)), allText, allHtml);
    expect({ ...committed, id: "" }).toEqual({ ...joined, id: "" });
    expect(reads[0] === undefined).toBe(firstUnread);
  });
});

describe("batchMarkup", () => {
  it.each([
    ["a line break after the text and before a reset", `out\n${ESC}[0m`, "out"],
    ["white space inside a span before the text", `${ESC}[31m\n  red${ESC}[0m`, '<span style="color:#cc0000">red</span>'],
    ["a span that holds only white space", `${ESC}[41m  ${ESC}[0m\nx\n${ESC}[32m \u00a0${ESC}[0m`, "x"],
    ["white space between the text and a span's end", `${ESC}[1mbold \n${ESC}[0m`, '<span style="font-weight:bold">bold</span>'],
    ["no white space at its ends", "a <b> & c", "a &lt;b&gt; &amp; c"],
  ])("drops %s as the plain text's trim does", (_, raw, expected) => {
    expect(batchMarkup(raw)).toBe(expected);
  });

  it("shows exactly the trimmed plain text, in well-formed markup", () => {
    const part = fc.constantFrom(`${ESC}[31m`, `${ESC}[0m`, `${ESC}[1;42m`, " ", "\n", "\t", "\u00a0", "a", "<", "&", "é");
    fc.assert(
      fc.property(fc.array(part, { maxLength: 30 }), (parts) => {
        const raw = parts.join("");
        const html = batchMarkup(raw);
        expectWellFormed(html);
        expect(shownText(html)).toBe(stripAnsi(raw).trim());
      }),
      { numRuns: 5000 },
    );
  });

  it("leaves markup that has no white space at its ends as it is", () => {
    const html = '<span style="color:#cc0000">a</span>';
    expect(trimMarkup(html)).toBe(html);
  });
});

describe("trimTranscript", () => {
  it("cuts a transcript of 501 messages to its last 250", () => {
    const messages: TabMessage[] = Array.from({ length: 501 }, (_, index) => systemMessage(`m${index}`, 0));
    trimTranscript(messages);
    expect(messages).toHaveLength(250);
    expect(messages[0]!.text).toBe("m251");
  });

  it("leaves 500 messages alone", () => {
    const messages: TabMessage[] = Array.from({ length: 500 }, (_, index) => systemMessage(`m${index}`, 0));
    trimTranscript(messages);
    expect(messages).toHaveLength(500);
  });
});

describe("stripTrailingPrompt, searched from the end", () => {
  it("does exactly what the prompt-line pattern does", () => {
    const pattern = /\n[^\n]*[%$#]\s*$/;
    fc.assert(
      fc.property(fc.array(fc.constantFrom("\n", "%", "$", "#", " ", "\t", "\u00a0", "\r", "a", "%a"), { maxLength: 24 }), (parts) => {
        const text = parts.join("");
        expect(stripTrailingPrompt(text)).toBe(text.replace(pattern, "\n"));
      }),
      { numRuns: 5000 },
    );
  });
});
