import { describe, expect, it } from "vitest";
import type { TabMessage } from "../../state/tabs/tab-records";
import { plainRow } from "../../state/transcript/transcript-row";
import { candidateFolder, candidatePreview } from "./candidate-summary";

/** Output holds its lines as rows and no text; commands and notices hold text. */
function message(kind: TabMessage["kind"], text: string): TabMessage {
  if (kind !== "output") return { id: text, kind, text, timestamp: 0, isComplete: true };
  return { id: text, kind, text: "", rows: text.split("\n").map(plainRow), textLength: text.length, timestamp: 0, isComplete: true };
}

describe("candidatePreview", () => {
  it.each([
    ["no messages", [], ""],
    ["only system notices", [message("system", "Session started")], ""],
    ["a command last", [message("output", "old"), message("command", "git status")], "$ git status"],
    ["an output last, first line only", [message("command", "ls"), message("output", "a.txt\nb.txt")], "a.txt"],
    ["a notice after the command", [message("command", "make"), message("system", "Process exited")], "$ make"],
  ])("with %s previews %j", (_case, messages, preview) => {
    expect(candidatePreview({ messages })).toBe(preview);
  });
});

describe("candidateFolder", () => {
  it.each([
    ["~/code/pimlet", "pimlet"],
    ["~", "~"],
    ["/", "/"],
    ["/home/ann/", "/home/ann/"],
  ])("shows %j as %j", (cwd, folder) => {
    expect(candidateFolder(cwd)).toBe(folder);
  });
});
