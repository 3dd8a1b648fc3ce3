import { describe, expect, it } from "vitest";
import { newOutputMessage } from "../../state/transcript/output-message";
import { commandMessage } from "../../state/transcript/screen-transcript";
import { systemMessage } from "../../state/tabs/tab-records";
import { plainRow } from "../../state/transcript/transcript-row";
import { findMessageMatches } from "./message-matches";

function output(text: string) {
  const rows = text.split("\n").map(plainRow);
  return { ...newOutputMessage(0), rows, ...(rows.length > 50 ? { collapsed: true } : {}) };
}

const rows = Array.from({ length: 200 }, (_, index) => `row-${index + 1}`).join("\n");
const transcript = [
  systemMessage("Session started", 0),
  commandMessage("grep Error build.log", 0),
  output("Error: disk full\nwarning: error ignored\nERROR twice: errorerror"),
  output(rows),
  systemMessage("aaaa", 0),
];

describe("findMessageMatches", () => {
  it("reads the lines an output folds away", () => {
    expect(transcript[3]!.collapsed).toBe(true);
    expect(findMessageMatches(transcript, "row-150", false)).toEqual([{ message: transcript[3], messageIndex: 3, occurrence: 0, ofMessage: 1 }]);
  });

  // Each match as [message index, occurrence, matches of its message].
  it.each([
    ["error", false, [[1, 0, 1], [2, 0, 5], [2, 1, 5], [2, 2, 5], [2, 3, 5], [2, 4, 5]]],
    ["error", true, [[2, 0, 3], [2, 1, 3], [2, 2, 3]]],
    ["session", false, [[0, 0, 1]]],
    ["r: d", false, [[2, 0, 1]]],
    ["row-19", false, Array.from({ length: 11 }, (_, occurrence) => [3, occurrence, 11])],
    ["aa", false, [[4, 0, 2], [4, 1, 2]]],
    ["", false, []],
    ["absent", false, []],
  ])("finds %j (case sensitive: %s) as %j", (query, caseSensitive, expected) => {
    const found = findMessageMatches(transcript, query, caseSensitive);
    expect(found.map((match) => [match.messageIndex, match.occurrence, match.ofMessage])).toEqual(expected);
    expect(found.every((match) => match.message === transcript[match.messageIndex])).toBe(true);
  });
});
