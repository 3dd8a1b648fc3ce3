import { describe, expect, it } from "vitest";
import { detectAgentState } from "./agent-state";

const ESC = "\x1b";

describe("detectAgentState", () => {
  it.each([
    ["Continue? [y/N]", { state: "waitingForPermission" }],
    ["Overwrite file? (y/n): ", { state: "waitingForPermission" }],
    ["Proceed [yes/no]?", { state: "waitingForPermission" }],
    ["Apply [Y|n]  \r\n", { state: "waitingForPermission" }],
    ["Do you want to go on?", { state: "waiting" }],
    ["Which file should I edit?  \n", { state: "waiting" }],
    [`${ESC}[1mRunning tool read_file${ESC}[0m`, { state: "toolRunning", toolName: "read_file" }],
    ["Calling api now", { state: "toolRunning", toolName: "api" }],
    ["executing   Bash", { state: "toolRunning", toolName: "Bash" }],
    ["✻ Thinking…", { state: "thinking" }],
    ["plain output\n", null],
    ["[y/n] was the old prompt, now moving on", null],
  ])("reads %j as %j", (chunk, expected) => {
    expect(detectAgentState(chunk)).toEqual(expected);
  });

  it("takes a long chunk that ends in a question mark for output, not a question", () => {
    const long = "x".repeat(199) + "?";
    expect(detectAgentState(long.slice(1))).toEqual({ state: "waiting" });
    expect(detectAgentState(long)).toBeNull();
  });

  it("lets the permission rule win over the question rule", () => {
    expect(detectAgentState("Delete everything? (y/n)?")).toEqual({ state: "waitingForPermission" });
  });

  it("lets a question win over a tool call and a tool call over thinking", () => {
    expect(detectAgentState("Running tool bash, ok?")).toEqual({ state: "waiting" });
    expect(detectAgentState("thinking... calling search")).toEqual({ state: "toolRunning", toolName: "search" });
  });
});
