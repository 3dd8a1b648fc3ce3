// What a close would end, found from the terminal (the program in front, the shell's marks)
// and from what the tab holds (its queue, its composer's draft), and how it is said.
import { describe, expect, it } from "vitest";
import type { ForegroundProcess } from "../../platform/commands";
import { describeEndingWork, programsThatWouldEnd, workThatWouldEnd, type EndingWorkSource } from "./ending-work";
import { systemMessage, type Tab, type TabMessage } from "./tab-records";
import type { ShellPhase, TabTerminal } from "../terminal/tab-terminal";

interface TabCase {
  name: string;
  /** The program in front, as the native side names it; "gone" for a terminal that closed. */
  front?: string | "gone";
  phase?: ShellPhase;
  lastCommand?: string;
  exited?: boolean;
  queued?: number;
  draft?: boolean;
}

function command(text: string): TabMessage {
  return { ...systemMessage(text, 0), kind: "command" };
}

function windowOf(cases: readonly TabCase[]): { source: EndingWorkSource; lookUp: (ptyId: string) => Promise<ForegroundProcess | null> } {
  const tabs = cases.map(
    (entry, index) =>
      ({
        id: `tab-${index}`,
        ptyId: `pty-${index}`,
        name: entry.name,
        terminalExited: entry.exited ?? false,
        queue: Array.from({ length: entry.queued ?? 0 }, (_, n) => ({ id: `q${n}`, text: `prompt ${n}`, createdAt: 0 })),
        unsentDraft: entry.draft ?? false,
        messages: entry.lastCommand ? [command(entry.lastCommand)] : [],
        shellName: "bash",
      }) as unknown as Tab,
  );
  const sessions = cases.map((entry, index) => ({ tab: tabs[index]!, terminal: { phase: entry.phase ?? "prompt" } as TabTerminal }));
  const lookUp = async (ptyId: string) => {
    const entry = cases[Number(ptyId.slice("pty-".length))]!;
    if (entry.front === "gone") throw new Error("Terminal not found");
    return entry.front ? { pid: 1, name: entry.front, command_line: entry.front, reading_terminal: false } : null;
  };
  return { source: { sessions }, lookUp };
}

describe("what closing tabs would end", () => {
  it.each<[string, TabCase, string[]]>([
    ["a shell at its prompt", { name: "Terminal 1" }, []],
    ["the program the terminal has in front", { name: "Terminal 2", front: "python3", phase: "running" }, ["python3 is still running in Terminal 2"]],
    // Ask the system, not the screen: a program in front counts even without marks (ssh, a nested shell).
    ["a program in front of a shell without marks", { name: "remote", front: "ssh", phase: "unknown" }, ["ssh is still running in remote"]],
    ["the shell's own running command, named by the command", { name: "T", phase: "running", lastCommand: "read -p 'Name: ' a" }, ["read is still running in T"]],
    ["a shell that has exited", { name: "T", front: "python3", exited: true }, []],
    ["a terminal that went away meanwhile", { name: "T", front: "gone", phase: "running" }, []],
    ["one queued prompt", { name: "T", queued: 1 }, ["1 queued prompt in T will not be sent"]],
    ["two queued prompts behind a program", { name: "T", front: "sleep", phase: "running", queued: 2 }, ["sleep is still running in T", "2 queued prompts in T will not be sent"]],
    ["an unsent draft", { name: "T", draft: true }, ["An unsent draft in T will be lost"]],
  ])("for %s: %j says %j", async (_, tab, lines) => {
    const { source, lookUp } = windowOf([tab]);
    expect((await workThatWouldEnd(source, lookUp)).map(describeEndingWork)).toEqual(lines);
  });

  it("keeps tab order and tells two tabs of one name apart", async () => {
    const { source, lookUp } = windowOf([
      { name: "same", draft: true },
      { name: "same", front: "vim" },
      { name: "other", queued: 1 },
    ]);
    expect((await workThatWouldEnd(source, lookUp)).map(describeEndingWork)).toEqual([
      "An unsent draft in same will be lost",
      "vim is still running in same",
      "1 queued prompt in other will not be sent",
    ]);
  });

  it("asks about a tab's program alone when only that tab closes", async () => {
    const { source, lookUp } = windowOf([{ name: "A", front: "top" }, { name: "B", front: "node", queued: 1, draft: true }]);
    const work = await programsThatWouldEnd([source.sessions[1]!], lookUp);
    expect(work.map(describeEndingWork)).toEqual(["node is still running in B"]);
  });
});
