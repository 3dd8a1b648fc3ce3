import { describe, expect, it } from "vitest";
import { parseHexColor } from "../../state/theme/contrast";
import { MarkupContrast } from "../../state/transcript/markup-contrast";
import type { TabMessage } from "../../state/tabs/tab-records";
import { decorateLine, decorateMarkup, decoratedOutputOf } from "./decorate-output";

const wrapped = (className: string, line: string) => `<div class="${className}">${line}</div>`;

describe("decorateLine", () => {
  it.each([
    ["a tool call", "⏺ Read(src/main.ts)", "claude-tool-use"],
    ["a tool call behind a colour tag and blanks", '<span style="color:#fff">  ⏺ Bash(ls)</span>', "claude-tool-use"],
    ["a tool call whose mark has its own colour", '  <span style="color:#0f0">⏺</span> Edit(a.ts)', "claude-tool-use"],
    ["a tool result", "  ⎿  Read 42 lines", "claude-result"],
    ["a spinner anywhere in the line", "Thinking ◐ (esc to interrupt)", "claude-spinner"],
    ["each spinner phase", "◓ ◑ ◒", "claude-spinner"],
    ["a prompt mark followed by a blank", "❯ fix the tests", "claude-prompt"],
    ["an indented prompt mark followed by a tab", '<span style="opacity:.5">  ❯\tnext</span>', "claude-prompt"],
  ])("wraps %s", (_case, line, className) => {
    expect(decorateLine(line)).toBe(wrapped(className, line));
  });

  it.each([
    ["a prompt mark alone", "❯"],
    ["a prompt mark glued to text", "❯next"],
    ["a tool mark after text", "done ⏺"],
    ["a mark hidden inside a tag", '<span title="⏺">plain</span>'],
    ["ordinary output", "total 42"],
    ["an empty line", ""],
  ])("leaves %s unchanged", (_case, line) => {
    expect(decorateLine(line)).toBe(line);
  });

  it("takes the first matching rule when a line matches several", () => {
    expect(decorateLine("⏺ Waiting ◐")).toBe(wrapped("claude-tool-use", "⏺ Waiting ◐"));
  });
});

describe("decorateMarkup", () => {
  it("decorates line by line and keeps the line feeds", () => {
    expect(decorateMarkup("⏺ Bash(ls)\n  ⎿  a.txt\nplain")).toBe(
      `${wrapped("claude-tool-use", "⏺ Bash(ls)")}\n${wrapped("claude-result", "  ⎿  a.txt")}\nplain`,
    );
  });
});

function outputMessage(fields: Partial<TabMessage>): TabMessage {
  return { id: "m1", kind: "output", text: "", html: "", timestamp: 0, isComplete: false, ...fields };
}

describe("decoratedOutputOf", () => {
  it("falls back to the escaped text when the message has no markup", () => {
    expect(decoratedOutputOf(outputMessage({ text: "<b> & ⏺" })).markup).toBe("&lt;b&gt; &amp; ⏺");
  });

  // A theme switch or another minimum contrast must redraw the colours of output already shown.
  it("draws the colours again when the way they are drawn changes, though the message did not", () => {
    const message = outputMessage({ html: '<span style="color:#0000cc">dir</span>', text: "dir" });
    const surface = (ratio: number, background: string) =>
      new MarkupContrast({ ratio, background: parseHexColor(background)!, foreground: parseHexColor("#B8B0C8")!, tokens: new Map() });
    expect(decoratedOutputOf(message, surface(3, "#16131E")).markup).toBe('<span style="color:#5959df">dir</span>');
    expect(decoratedOutputOf(message, surface(3, "#FFFFFF")).markup).toBe('<span style="color:#0000cc">dir</span>');
    expect(decoratedOutputOf(message, surface(7, "#16131E")).markup).not.toContain("#5959df");
    expect(decoratedOutputOf(message, null).markup).toBe('<span style="color:#0000cc">dir</span>');
  });

  it("reuses the markup while the version stays and rebuilds it when the version moves", () => {
    const message = outputMessage({ html: "first", text: "first" });
    expect(decoratedOutputOf(message).markup).toBe("first");
    message.html = "changed without a new version";
    expect(decoratedOutputOf(message).markup).toBe("first");
    message.html += "\n⏺ tool";
    message._cacheVersion = 1;
    expect(decoratedOutputOf(message).markup).toBe(`changed without a new version\n${wrapped("claude-tool-use", "⏺ tool")}`);
  });

  // Guards the folded view against showing other lines than the whole markup would, or
  // decorating them differently.
  it("decorates a folded message's shown lines as they stand in the whole markup", () => {
    const lines = Array.from({ length: 80 }, (_, index) => (index % 7 === 0 ? `⏺ tool ${index}` : `line ${index}`));
    const message = outputMessage({ html: lines.join("\n"), text: lines.join("\n"), lineCount: 80, collapsed: true });
    const whole = decorateMarkup(lines.join("\n")).split("\n");
    expect(decoratedOutputOf(message).folded).toEqual({
      head: whole.slice(0, 20).join("\n"),
      hiddenCount: 50,
      tail: whole.slice(-10).join("\n"),
    });
    message.collapsed = false;
    expect(decoratedOutputOf(message)).toEqual({ markup: whole.join("\n"), folded: null });
  });
});
