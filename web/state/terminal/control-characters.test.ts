import { describe, expect, it } from "vitest";
import { controlsFromPictures, plainText, showControls } from "./control-characters";

describe("control characters in the composer", () => {
  it("show as pictures and come back as they were, tabs and line breaks untouched", () => {
    const pasted = "ls ~\x15touch x\x1b[D\x7f\tnext\nline";
    const shown = showControls(pasted);
    expect(shown).toBe("ls ~␕touch x␛[D␡\tnext\nline");
    expect(controlsFromPictures(shown)).toBe(pasted);
  });
});

describe("context as plain text", () => {
  // Guards a DCS (and other sequences) that reached a program whole inside a context block.
  it.each([
    ["colours", "\x1b[1;31mred\x1b[0m text", "red text"],
    ["a title", "\x1b]0;title\x07after", "after"],
    ["a link", "\x1b]8;;https://example.com\x1b\\link\x1b]8;;\x1b\\", "link"],
    ["a DCS", "before\x1bP1$r0m\x1b\\after", "beforeafter"],
    ["an unterminated DCS", "before\x1bPq#0;2;0;0;0", "before"],
    ["C1 controls", "a\x9b31mb\x9d0;t\x9cc", "abc"],
    ["a paste end marker", "a\x1b[201~b", "ab"],
    ["other controls", "a\x08\x15b\r\nc\td", "ab\nc\td"],
  ])("keeps no escape of %s", (_name, text, plain) => {
    expect(plainText(text)).toBe(plain);
  });
});
