import { describe, expect, it } from "vitest";
import { distinctRecall, matchingRecall, RecallWalk, sentCommands } from "./command-recall";
import type { TabMessage } from "../tabs/tab-records";

function message(kind: TabMessage["kind"], text: string): TabMessage {
  return { id: text, kind, ...(kind === "output" ? { text: "", rows: text.split("\n").map((line) => ({ text: line, runs: null })) } : { text }), timestamp: 0, isComplete: true };
}

describe("sentCommands", () => {
  it("answers the tab's commands newest first, each once, without output, notices or hidden lines", () => {
    const messages = [
      message("command", "make"),
      message("output", "built"),
      message("command", "ls"),
      message("system", "Process exited"),
      message("command", " export API_TOKEN=secret"),
      message("command", "make"),
      message("command", "   "),
    ];
    expect(sentCommands(messages)).toEqual(["make", "ls"]);
  });
});

describe("distinctRecall", () => {
  it("puts the tab's commands before the shell's history and keeps each text at its first place", () => {
    expect(distinctRecall(["git push", "make"], ["make", "git push ", "ls", "ls"])).toEqual(["git push", "make", "ls"]);
  });
});

describe("matchingRecall", () => {
  it("finds the query anywhere in an entry, whatever its case", () => {
    expect(matchingRecall(["git push", "Git log", "ls"], "GIT")).toEqual(["git push", "Git log"]);
  });
});

describe("RecallWalk", () => {
  it("walks back to the oldest, stays there, and forward past the newest to the draft", () => {
    const walk = new RecallWalk(["c", "b", "a"], "dra");
    const steps = [
      walk.newer(),
      walk.older(),
      walk.older(),
      walk.older(),
      walk.older(),
      walk.newer(),
      walk.newer(),
      walk.newer(),
      walk.newer(),
    ];
    expect(steps).toEqual([null, "c", "b", "a", null, "b", "c", "dra", null]);
    expect(walk.shown).toBe("dra");
  });

  it("has nothing older when there is nothing to recall", () => {
    const walk = new RecallWalk([], "");
    expect([walk.older(), walk.newer(), walk.shown]).toEqual([null, null, ""]);
  });
});
