import { describe, expect, it } from "vitest";
import { lineStartBefore, wordStartBefore } from "./composer-keys";

// "|" marks the caret; the answer is the text that Ctrl+W or Ctrl+U leaves.
function erased(find: (text: string, caret: number) => number, marked: string): string {
  const caret = marked.indexOf("|");
  const text = marked.replace("|", "");
  return text.slice(0, find(text, caret)) + "|" + text.slice(caret);
}

describe("the composer's erasing keys", () => {
  it.each([
    ["echo one two|", "echo one |"],
    ["echo one two  |", "echo one |"],
    ["echo --flag=a/b|", "echo |"],
    ["echo one| two", "echo | two"],
    ["|echo", "|echo"],
    ["   |", "|"],
    ["first line\nsecond|", "first line\n|"],
    ["first line\n|", "first |"],
  ])("Ctrl+W in %j leaves %j", (marked, left) => {
    expect(erased(wordStartBefore, marked)).toBe(left);
  });

  it.each([
    ["echo alpha |beta", "|beta"],
    ["echo alpha|", "|"],
    ["|echo", "|echo"],
    ["first\nsecond th|ird", "first\n|ird"],
    ["first\n|second", "first\n|second"],
  ])("Ctrl+U in %j leaves %j", (marked, left) => {
    expect(erased(lineStartBefore, marked)).toBe(left);
  });
});
