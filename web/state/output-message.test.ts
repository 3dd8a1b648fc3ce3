import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  appendToOutputMessage,
  countLines,
  MESSAGE_TEXT_CAP,
  MESSAGE_TEXT_KEEP,
  newOutputMessage,
  stripTrailingPrompt,
  trimTranscript,
} from "./output-message";
import { systemMessage, type TabMessage } from "./tab-records";

function lines(count: number, prefix = "line"): string {
  return Array.from({ length: count }, (_, index) => `${prefix} ${index + 1}`).join("\n");
}

/** Every tag closed, none split, no cut entity: the markup the renderer produces. */
function expectWellFormed(html: string): void {
  const withoutTags = html.replace(/<span style="[^"<>]*">|<\/span>/g, "");
  expect(withoutTags).not.toMatch(/[<>]/);
  expect(withoutTags.replace(/&(amp|lt|gt);/g, "")).not.toContain("&");
  let open = 0;
  for (const tag of html.matchAll(/<span |<\/span>/g)) {
    open += tag[0] === "</span>" ? -1 : 1;
    expect(open === 0 || open === 1).toBe(true);
  }
  expect(open).toBe(0);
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

describe("message size cap", () => {
  it("keeps whole lines of the last 50000 characters once the text passes 100000", () => {
    const row = "x".repeat(99);
    const message = newOutputMessage(Array(1000).fill(row).join("\n"), "", 0);
    appendToOutputMessage(message, Array(10).fill(row).join("\n"), "");
    expect(message.text.length).toBeLessThanOrEqual(MESSAGE_TEXT_KEEP);
    expect(message.text.length).toBeGreaterThan(MESSAGE_TEXT_KEEP - 100);
    expect(message.text.split("\n").every((line) => line === row)).toBe(true);
    expect(message.lineCount).toBe(countLines(message.text));
  });

  it("does not cut below the cap", () => {
    const message = newOutputMessage("y".repeat(MESSAGE_TEXT_CAP - 2), "", 0);
    appendToOutputMessage(message, "z", "");
    expect(message.text.length).toBe(MESSAGE_TEXT_CAP);
  });

  it("keeps the markup well formed when a coloured span and entities cross the cut", () => {
    const row = "a<b>&c".repeat(10);
    const htmlRow = "a&lt;b&gt;&amp;c".repeat(10);
    const rows = 2000;
    const text = Array(rows).fill(row).join("\n");
    const html = '<span style="color:#cc0000">' + Array(rows).fill(htmlRow).join("\n") + "</span>";
    const message = newOutputMessage(text, html, 0);
    appendToOutputMessage(message, row, '<span style="color:#cc0000">' + htmlRow + "</span>");
    expect(message.html.length).toBeLessThanOrEqual(MESSAGE_TEXT_KEEP + 40);
    expect(message.html.startsWith('<span style="color:#cc0000">a&lt;b')).toBe(true);
    expectWellFormed(message.html);
  });

  it("cuts a single overlong line by characters without splitting a tag, entity or surrogate pair", () => {
    for (const shift of [0, 1, 2, 3, 4, 5, 6, 7]) {
      const unit = "<😀&";
      const text = "p".repeat(shift) + unit.repeat(30_000);
      const html = "p".repeat(shift) + '<span style="font-weight:bold">&lt;😀&amp;</span>'.repeat(30_000);
      const message = newOutputMessage("", "", 0);
      appendToOutputMessage(message, text, html);
      const first = message.text.charCodeAt(0);
      expect(first >= 0xdc00 && first <= 0xdfff).toBe(false);
      expectWellFormed(message.html);
      expect(message.lineCount).toBe(1);
    }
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
    const pattern = /\n[^\n]*[%$]\s*$/;
    fc.assert(
      fc.property(fc.array(fc.constantFrom("\n", "%", "$", " ", "\t", "\u00a0", "\r", "a", "%a"), { maxLength: 24 }), (parts) => {
        const text = parts.join("");
        expect(stripTrailingPrompt(text)).toBe(text.replace(pattern, "\n"));
      }),
      { numRuns: 5000 },
    );
  });
});
