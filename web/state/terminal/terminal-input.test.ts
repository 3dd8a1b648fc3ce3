import { describe, expect, it } from "vitest";
import { VirtualClock } from "../agent/agent-replay.fixture";
import { asPaste, commandLineInput, ENTER_PAUSE_MS, ENTER_WAIT_LIMIT_MS, typeToProgram } from "./terminal-input";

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
  // Guards a pasted line whose Ctrl+U erased what came before it, or whose arrow key moved where
  // the rest went, so that the shell ran another line than the transcript showed.
  it.each([
    ["one line", "ls -la", false, "ls -la\n", false],
    ["one line, bracketed paste on", "ls -la", true, "ls -la\n", false],
    ["several lines", "echo a\necho b", false, "echo a\necho b\n", false],
    ["several lines, bracketed paste on", "echo a\necho b", true, `${START}echo a\necho b${END}\r`, false],
    ["a line erase inside, bracketed paste on", "ls ~\x15touch PWNED #", true, `${START}ls ~\x15touch PWNED #${END}\r`, false],
    ["a line erase inside", "ls ~\x15touch PWNED #", false, "ls ~touch PWNED #\n", true],
    ["an arrow key inside", "echo b\x1b[Da", false, "echo b[Da\n", true],
    ["a tab inside", "ls\t-la", false, "ls\t-la\n", false],
  ])("of %s is written in one piece", (_name, text, bracketedPaste, data, controlsLeftOut) => {
    expect(commandLineInput(text, bracketedPaste)).toEqual({ data, controlsLeftOut });
  });
});

describe("typing to a program", () => {
  /** A program on a virtual clock that redraws `redrawAfterMs` after each write, if at all. */
  function program(redrawAfterMs: number | null) {
    const clock = new VirtualClock();
    const writes: { at: number; data: string }[] = [];
    let chunks = 0;
    const writer = {
      scheduler: clock,
      outputChunks: () => chunks,
      write: async (data: string) => {
        writes.push({ at: clock.now(), data });
        if (redrawAfterMs !== null) clock.setTimeout(() => (chunks += 1), redrawAfterMs);
      },
    };
    return { clock, writes, writer };
  }

  // Guards against an Enter that reaches the program before it has drawn what it was sent,
  // which agents that tell pastes by their speed take as a new line in the paste.
  it.each([
    ["redraws at once", 5, 5 + ENTER_PAUSE_MS],
    ["takes a while to redraw", 200, 200 + ENTER_PAUSE_MS],
    ["shows nothing", null, ENTER_WAIT_LIMIT_MS],
  ])("sends the Enter once a program that %s is quiet", async (_name, redrawAfterMs, enterAfterMs) => {
    const { clock, writes, writer } = program(redrawAfterMs);
    const start = clock.now();
    let done = false;
    void typeToProgram(writer, "line one\nline two", true).then(() => (done = true));
    while (!done && clock.now() - start < 2 * ENTER_WAIT_LIMIT_MS) await clock.advanceTo(clock.now() + 5);
    expect(writes.map((write) => write.data)).toEqual([`${START}line one\nline two${END}`, "\r"]);
    const enterAt = writes[1]!.at - start;
    expect(enterAt).toBeGreaterThanOrEqual(enterAfterMs);
    expect(enterAt).toBeLessThanOrEqual(enterAfterMs + 20);
  });
});
