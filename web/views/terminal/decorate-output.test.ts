import { describe, expect, it } from "vitest";
import { parseHexColor } from "../../state/theme/contrast";
import { MarkupContrast } from "../../state/transcript/markup-contrast";
import type { TabMessage } from "../../state/tabs/tab-records";
import { plainRow, type StyleRun, type TranscriptRow } from "../../state/transcript/transcript-row";
import { decoratedOutputOf, lineClassOf, rowMarkup } from "./decorate-output";

const wrapped = (className: string, markup: string) => `<div class="${className}">${markup}</div>`;
const styled = (text: string, ...runs: StyleRun[]): TranscriptRow => ({ text, runs });

describe("lineClassOf", () => {
  it.each([
    ["a tool call", "⏺ Read(src/main.ts)", "claude-tool-use"],
    ["a tool call behind blanks", "  ⏺ Bash(ls)", "claude-tool-use"],
    ["a tool result", "  ⎿  Read 42 lines", "claude-result"],
    ["a spinner anywhere in the line", "Thinking ◐ (esc to interrupt)", "claude-spinner"],
    ["each spinner phase", "◓ ◑ ◒", "claude-spinner"],
    ["a prompt mark followed by a blank", "❯ fix the tests", "claude-prompt"],
    ["an indented prompt mark followed by a tab", "  ❯\tnext", "claude-prompt"],
    ["the first matching rule when a line matches several", "⏺ Waiting ◐", "claude-tool-use"],
  ])("marks %s", (_case, text, className) => {
    expect(lineClassOf(text)).toBe(className);
  });

  it.each([
    ["a prompt mark alone", "❯"],
    ["a prompt mark glued to text", "❯next"],
    ["a tool mark after text", "done ⏺"],
    // Text that looks like markup is text: the mark inside it is not at the line's start.
    ["a mark inside text that looks like a tag", '<span title="⏺">plain</span>'],
    ["ordinary output", "total 42"],
    ["an empty line", ""],
  ])("leaves %s unmarked", (_case, text) => {
    expect(lineClassOf(text)).toBeNull();
  });
});

describe("rowMarkup", () => {
  it.each([
    ["a plain row, escaped", plainRow("a < b && c > d"), "a &lt; b &amp;&amp; c &gt; d"],
    ["an empty row", plainRow(""), ""],
    ["a row in one colour", styled("dir", { start: 0, style: "color:#0000cc" }), '<span style="color:#0000cc">dir</span>'],
    [
      "default-style characters before the first run, and a run back to the default",
      styled("ls: a.txt done", { start: 4, style: "font-weight:bold" }, { start: 9, style: "" }),
      'ls: <span style="font-weight:bold">a.txt</span> done',
    ],
    [
      "each run's text escaped inside its span",
      styled("<b>&</b>", { start: 0, style: "color:#cc0000" }, { start: 3, style: "color:#00cc00" }),
      '<span style="color:#cc0000">&lt;b&gt;</span><span style="color:#00cc00">&amp;&lt;/b&gt;</span>',
    ],
    [
      "a tool call behind blanks, all in one colour",
      styled("  ⏺ Bash(ls)", { start: 0, style: "color:#fff" }),
      wrapped("claude-tool-use", '<span style="color:#fff">  ⏺ Bash(ls)</span>'),
    ],
    [
      "a tool call whose mark has its own colour",
      styled("  ⏺ Edit(a.ts)", { start: 2, style: "color:#0f0" }, { start: 3, style: "" }),
      wrapped("claude-tool-use", '  <span style="color:#0f0">⏺</span> Edit(a.ts)'),
    ],
    ["a plain tool result", plainRow("  ⎿  a < b"), wrapped("claude-result", "  ⎿  a &lt; b")],
  ])("draws %s", (_case, row, markup) => {
    expect(rowMarkup(row)).toBe(markup);
  });

  it("draws each run in the style it is drawn with, leaving the default style bare", () => {
    const row = styled("ab c", { start: 0, style: "color:#0000cc" }, { start: 2, style: "" });
    expect(rowMarkup(row, (style) => (style === "" ? "" : style + ";opacity:0.6"))).toBe(
      '<span style="color:#0000cc;opacity:0.6">ab</span> c',
    );
  });
});

function outputMessage(rows: TranscriptRow[], fields: Partial<TabMessage> = {}): TabMessage {
  return { id: "m1", kind: "output", text: "", rows, timestamp: 0, isComplete: false, ...fields };
}

describe("decoratedOutputOf", () => {
  it("draws row by row, one line feed between rows", () => {
    const message = outputMessage([plainRow("⏺ Bash(ls)"), plainRow("  ⎿  a.txt"), plainRow(""), plainRow("<plain>")]);
    expect(decoratedOutputOf(message)).toEqual({
      markup: `${wrapped("claude-tool-use", "⏺ Bash(ls)")}\n${wrapped("claude-result", "  ⎿  a.txt")}\n\n&lt;plain&gt;`,
      folded: null,
    });
  });

  it("draws nothing for an output without rows", () => {
    expect(decoratedOutputOf(outputMessage([]))).toEqual({ markup: "", folded: null });
  });

  // A theme switch or another minimum contrast must redraw the colours of output already shown.
  it("draws the colours again when the way they are drawn changes, though the message did not", () => {
    const message = outputMessage([styled("dir", { start: 0, style: "color:#0000cc" })]);
    const surface = (ratio: number, background: string) =>
      new MarkupContrast({ ratio, background: parseHexColor(background)!, foreground: parseHexColor("#B8B0C8")!, tokens: new Map() });
    expect(decoratedOutputOf(message, surface(3, "#16131E")).markup).toBe('<span style="color:#5959df">dir</span>');
    expect(decoratedOutputOf(message, surface(3, "#FFFFFF")).markup).toBe('<span style="color:#0000cc">dir</span>');
    expect(decoratedOutputOf(message, surface(7, "#16131E")).markup).not.toContain("#5959df");
    expect(decoratedOutputOf(message, null).markup).toBe('<span style="color:#0000cc">dir</span>');
  });

  it("reuses the markup while the version stays and rebuilds it when the version moves", () => {
    const message = outputMessage([plainRow("first")]);
    expect(decoratedOutputOf(message).markup).toBe("first");
    message.rows = [plainRow("changed without a new version")];
    expect(decoratedOutputOf(message).markup).toBe("first");
    message.rows.push(plainRow("⏺ tool"));
    message._cacheVersion = 1;
    expect(decoratedOutputOf(message).markup).toBe(`changed without a new version\n${wrapped("claude-tool-use", "⏺ tool")}`);
  });

  // Guards the folded view against showing other rows than the whole output would, or
  // drawing them differently.
  it("draws a folded message's shown rows as they stand in the whole output", () => {
    const rows = Array.from({ length: 80 }, (_, index) =>
      index % 7 === 0 ? plainRow(`⏺ tool ${index}`) : styled(`line <${index}>`, { start: 5, style: "color:#cc0000" }),
    );
    const message = outputMessage(rows, { collapsed: true });
    const whole = rows.map((row) => rowMarkup(row));
    expect(decoratedOutputOf(message).folded).toEqual({
      headEnd: 20,
      head: whole.slice(0, 20).join("\n"),
      hiddenCount: 50,
      tailStart: 70,
      tail: whole.slice(-10).join("\n"),
    });
    message.collapsed = false;
    expect(decoratedOutputOf(message)).toEqual({ markup: whole.join("\n"), folded: null });
  });
});
