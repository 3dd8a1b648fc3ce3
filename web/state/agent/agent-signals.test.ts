import { describe, expect, it } from "vitest";
import { MAX_SIGNAL_TEXT, parseOsc7501, parseOsc777, parseOsc9, plainLine, plainTitle } from "./agent-signals";

describe("reading what a program signals", () => {
  // Good and bad payloads in one table: anything that is not a notification or progress reads as nothing.
  it.each([
    ["an iTerm2 notification", "9", "Build finished", { kind: "notification", text: "Build finished" }],
    ["a notification whose text starts with a number", "9", "3 tests failed", { kind: "notification", text: "3 tests failed" }],
    ["progress at 40 %", "9", "4;1;40", { kind: "progress", progress: "active" }],
    ["error progress", "9", "4;2;90", { kind: "progress", progress: "active" }],
    ["indeterminate progress", "9", "4;3", { kind: "progress", progress: "active" }],
    ["progress removed", "9", "4;0;0", { kind: "progress", progress: "ended" }],
    ["paused progress, which says nothing of work", "9", "4;4;50", null],
    ["progress with a state out of range", "9", "4;9;999", null],
    ["another ConEmu command", "9", "1;500", null],
    ["an empty notification", "9", "", null],
    ["a notification of control characters only", "9", "\x07\x1b\x00", null],
    ["a notification longer than any notification", "9", "x".repeat(5000), null],
    ["OSC 777 notify with title and body", "777", "notify;Claude Code;Needs your permission", { kind: "notification", text: "Claude Code: Needs your permission" }],
    ["OSC 777 notify with a body holding semicolons", "777", "notify;make;done; 3 warnings", { kind: "notification", text: "make: done; 3 warnings" }],
    ["OSC 777 other than notify", "777", "preexec;ls", null],
    ["OSC 777 notify with nothing in it", "777", "notify;;", null],
    ["an agent's own report that it works", "7501", "state=working:app=codex", { kind: "progress", progress: "active" }],
    ["an agent's own report that it rests", "7501", "state=idle:app=codex", { kind: "progress", progress: "ended" }],
    ["an agent clearing its report", "7501", "state=clear", { kind: "progress", progress: "ended" }],
    ["an agent's report that its turn is done", "7501", "state=done:app=codex", { kind: "progress", progress: "ended" }],
    ["a program asking whether the terminal takes reports", "7501", "?", null],
    ["a report of an unknown state", "7501", "state=<b>busy</b>", null],
  ])("%s", (_name, code, payload, expected) => {
    const parse = { "9": parseOsc9, "777": parseOsc777, "7501": parseOsc7501 }[code]!;
    expect(parse(payload)).toEqual(expected);
  });

  it("keeps markup in a notification as plain characters and drops controls and bidirectional overrides", () => {
    expect(parseOsc9("<b>urgent</b>\r\n\x1b[31m\u202Egnp.exe")).toEqual({
      kind: "notification",
      text: "<b>urgent</b> [31m gnp.exe",
    });
  });

  it("cuts a long title to one line of at most the shown length", () => {
    const title = plainTitle("A".repeat(100_000));
    expect(title.length).toBe(MAX_SIGNAL_TEXT);
    expect(title.endsWith("…")).toBe(true);
    expect(plainLine("  two\n\nlines  ")).toBe("two lines");
  });
});
