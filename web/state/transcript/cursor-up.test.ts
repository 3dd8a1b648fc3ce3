import { describe, expect, it } from "vitest";
import { collapseCursorUp, containsCursorUp } from "./cursor-up";

const ESC = "\x1b";

describe("collapseCursorUp", () => {
  it.each([
    ["a\nb\nc", `${ESC}[2AX`, "a\nX", "drops the lines the cursor moved over"],
    ["a\nb\nc", `${ESC}[5AX`, "X", "drops everything when moving above the buffer"],
    ["", `${ESC}[1A${ESC}[2K⠙ loading`, "⠙ loading", "removes the erase-line sequence"],
    ["a\nb", `old${ESC}[1Amid${ESC}[1A${ESC}[2Knew${ESC}[3C`, "new", "keeps only what follows the last cursor-up"],
    ["a\nb\nc", `${ESC}[1A`, "a\nb", "keeps the buffer when nothing follows"],
    ["a", `x${ESC}[0Ay`, `a\nx${ESC}[0Ay`, "ignores a move by zero lines"],
  ])("%j + %j gives %j (%s)", (buffered, chunk, expected) => {
    expect(collapseCursorUp(buffered, chunk)).toBe(expected);
  });

  it("counts lines across two moves in one chunk", () => {
    expect(collapseCursorUp("1\n2\n3\n4", `${ESC}[1Askip${ESC}[2Ay`)).toBe("1\ny");
  });

  it("recognises only cursor-up sequences with a count", () => {
    expect(containsCursorUp(`${ESC}[12A`)).toBe(true);
    expect(containsCursorUp(`${ESC}[A`)).toBe(false);
    expect(containsCursorUp(`${ESC}[2B`)).toBe(false);
  });
});
