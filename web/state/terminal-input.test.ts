import { describe, expect, it } from "vitest";
import { asPaste, commandLineInput } from "./terminal-input";

const START = "\x1b[200~";
const END = "\x1b[201~";

describe("a paste", () => {
  // Guards against text that ends the paste early and hands the rest to the program as keys.
  it.each([
    ["plain text", "a\nb", "a\nb"],
    ["an end marker inside", `a${END}b`, "ab"],
    ["a start marker inside", `a${START}b`, "ab"],
    ["an end marker split by another", `a\x1b[2${END}01~b`, "ab"],
    ["a start marker split by an end marker", `a\x1b[20${END}0~b`, "ab"],
    ["markers nested three deep", `a\x1b[2\x1b[2${END}01~01~b`, "ab"],
  ])("of %s holds no marker but its own two", (_name, text, inner) => {
    expect(asPaste(text)).toBe(START + inner + END);
  });
});

describe("a command line for the shell", () => {
  it.each([
    ["one line", "ls -la", false, "ls -la\n"],
    ["one line, bracketed paste on", "ls -la", true, "ls -la\n"],
    ["several lines", "echo a\necho b", false, "echo a\necho b\n"],
    ["several lines, bracketed paste on", "echo a\necho b", true, `${START}echo a\necho b${END}\r`],
  ])("of %s is written in one piece", (_name, text, bracketedPaste, written) => {
    expect(commandLineInput(text, bracketedPaste)).toBe(written);
  });
});
