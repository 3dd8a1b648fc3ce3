// What closing tabs would end, found from the terminals themselves: the program in front of
// each shell (the foreground process group the kernel names), or the command the shell's own
// marks say is running; and, when the whole window goes, the prompts waiting in a queue and
// the text left in a composer. Said to the user in the question asked before the close.
import type { ForegroundProcess } from "../../platform/commands";
import { lastCommandName } from "./tab-records";
import type { TabSession } from "./tab-session";
import type { Question } from "../agent/pending-question";

export type EndingWork =
  | { kind: "program"; tabName: string; program: string }
  | { kind: "queue"; tabName: string; count: number }
  | { kind: "draft"; tabName: string };

/** A tab and what its shell's marks said. */
export type EndingTab = Pick<TabSession, "tab" | "terminal">;

/** The window's tabs; the tab manager is one. */
export interface EndingWorkSource {
  readonly sessions: readonly EndingTab[];
}

export type ForegroundLookup = (ptyId: string) => Promise<ForegroundProcess | null>;

/**
 * The program that closing the tab would end, or null while the shell waits at its prompt.
 * The shell itself can be in front while its command runs (a loop, a `read`): then the marks
 * tell, and the command names it.
 */
async function programOf({ tab, terminal }: EndingTab, lookUp: ForegroundLookup): Promise<string | null> {
  if (tab.terminalExited) return null;
  let front: ForegroundProcess | null = null;
  try {
    front = await lookUp(tab.ptyId);
  } catch {
    // The terminal is gone: nothing of it is left to end.
    return null;
  }
  if (front) return front.name;
  if (terminal.phase === "running") return tab.program ?? lastCommandName(tab) ?? tab.shellName ?? "a command";
  return null;
}

function programsOf(tabs: readonly EndingTab[], lookUp: ForegroundLookup): Promise<Array<string | null>> {
  return Promise.all(tabs.map((entry) => programOf(entry, lookUp)));
}

/** The programs that closing these tabs would end, in tab order. */
export async function programsThatWouldEnd(tabs: readonly EndingTab[], lookUp: ForegroundLookup): Promise<EndingWork[]> {
  const programs = await programsOf(tabs, lookUp);
  return tabs.flatMap(({ tab }, index) => {
    const program = programs[index];
    return program ? [{ kind: "program" as const, tabName: tab.name, program }] : [];
  });
}

/** Everything closing the whole window would end or lose, tab by tab. */
export async function workThatWouldEnd(source: EndingWorkSource, lookUp: ForegroundLookup): Promise<EndingWork[]> {
  const programs = await programsOf(source.sessions, lookUp);
  return source.sessions.flatMap(({ tab }, index): EndingWork[] => {
    const program = programs[index];
    return [
      ...(program ? [{ kind: "program" as const, tabName: tab.name, program }] : []),
      ...(tab.queue.length > 0 ? [{ kind: "queue" as const, tabName: tab.name, count: tab.queue.length }] : []),
      ...(tab.unsentDraft ? [{ kind: "draft" as const, tabName: tab.name }] : []),
    ];
  });
}

export function describeEndingWork(work: EndingWork): string {
  switch (work.kind) {
    case "program":
      return `${work.program} is still running in ${work.tabName}`;
    case "queue":
      return `${work.count} queued ${work.count === 1 ? "prompt" : "prompts"} in ${work.tabName} will not be sent`;
    case "draft":
      return `An unsent draft in ${work.tabName} will be lost`;
  }
}

export function closeTabQuestion(tabName: string, work: readonly EndingWork[]): Question {
  return { title: `Close ${tabName}?`, lines: work.map(describeEndingWork), confirmLabel: "Close Terminal" };
}

export function closeWindowQuestion(work: readonly EndingWork[]): Question {
  return { title: "Close this window?", lines: work.map(describeEndingWork), confirmLabel: "Close Window" };
}

export function quitQuestion(lines: readonly string[]): Question {
  return { title: "Quit Pimlet?", lines, confirmLabel: "Quit" };
}
