import { describe, expect, it } from "vitest";
import type { TabMessage } from "../../state/tabs/tab-records";
import { candidateFolder, candidatePreview } from "./candidate-summary";

function message(kind: TabMessage["kind"], text: string): TabMessage {
  return { id: text, kind, text, html: "", timestamp: 0, isComplete: true };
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
