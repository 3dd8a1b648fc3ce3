// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { findMatches } from "./transcript-search";

function transcript(markup: string): Element {
  const root = document.createElement("div");
  root.innerHTML = `<div class="message-list">${markup}</div>`;
  return root;
}

const sample = transcript(
  `<div class="msg-command"><span class="msg-text">grep Error build.log</span></div>` +
    `<div class="msg-output"><pre class="msg-pre"><span style="color:#f00">Err</span>or: disk full
warning: error ignored
<span>ERR</span><span>OR</span> twice: errorerror</pre></div>` +
    `<div class="msg-system">Session started</div>` +
    `<div class="streaming-dots"><span></span></div>`,
);

describe("findMatches", () => {
  it.each([
    ["error", false, ["Error", "Error", "error", "ERROR", "error", "error"]],
    ["error", true, ["error", "error", "error"]],
    ["Error", true, ["Error", "Error"]],
    ["session", false, ["Session"]],
    ["r: d", false, ["r: d"]],
    ["", false, []],
    ["absent", false, []],
  ])("finds %j (case sensitive: %s) as %j", (query, caseSensitive, texts) => {
    expect(findMatches(sample, query, caseSensitive).map((range) => range.toString())).toEqual(texts);
  });

  it.each([
    [".msg-system", "session", ["Session"]],
    [".msg-command", "grep", ["grep"]],
    [".msg-output", "disk", ["disk"]],
  ])("searches one message's entry %s, the entry's own text included", (entry, query, texts) => {
    expect(findMatches(sample.querySelector(entry)!, query, false).map((range) => range.toString())).toEqual(texts);
  });

  it("spans a match over the styled runs it crosses", () => {
    const [first] = findMatches(sample, "error:", false).filter((range) => range.toString() === "Error:");
    expect(first!.startContainer).not.toBe(first!.endContainer);
  });

  it("searches a transcript of 500 long outputs", () => {
    const line = "compiling module " + "x".repeat(60) + " ok\n";
    const big = transcript(
      Array.from({ length: 500 }, (_, index) => `<div class="msg-output"><pre class="msg-pre">${line.repeat(40)}message ${index}</pre></div>`).join(""),
    );
    expect(findMatches(big, "message 49", false)).toHaveLength(11);
  });
});
