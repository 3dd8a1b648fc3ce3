// What an agent's own hooks report through `pimlet signal`: exact where the screen rules only
// read what a release happens to print. While a tab has such a report, it decides the state;
// the screen fills in only what no hook tells (a question the agent asks in its own words).
import type { HookSignalPayload } from "../../platform/events";
import { plainLine } from "./agent-signals";
import { isBusy, type TabState } from "../tabs/tab-records";

/** A hook's report, made safe to show: known states only, texts one plain line. */
export type HookSignal = { kind: "state"; state: TabState; toolName: string | null; line: string | null } | { kind: "clear" };

export interface HookReport {
  state: TabState;
  toolName: string | null;
  line: string | null;
  /** The screen showed the permission question the hook announced. */
  questionShown: boolean;
}

const STATES: ReadonlySet<string> = new Set<TabState>([
  "idle",
  "working",
  "thinking",
  "toolRunning",
  "waiting",
  "waitingForPermission",
  "done",
  "error",
]);
const MAX_TOOL_NAME = 64;

export function parseHookSignal(payload: HookSignalPayload): HookSignal | null {
  if (payload.state === "clear") return { kind: "clear" };
  if (!STATES.has(payload.state)) return null;
  const toolName = plainLine(typeof payload.toolName === "string" ? payload.toolName : "", MAX_TOOL_NAME);
  const line = plainLine(typeof payload.message === "string" ? payload.message : "");
  return {
    kind: "state",
    state: payload.state as TabState,
    toolName: toolName === "" ? null : toolName,
    line: line === "" ? null : line,
  };
}

/** What the screen rules decided, in the terms the hook's report is weighed against. */
export interface ScreenView {
  state: TabState;
  toolName?: string;
  line?: string;
  /** The program's input is back (its prompt), which is no question to the user. */
  inputBack?: boolean;
}

export interface HookDecision {
  state: TabState;
  toolName?: string;
  line?: string;
}

function asksTheUser(screen: ScreenView): boolean {
  return !screen.inputBack && (screen.state === "waiting" || screen.state === "waitingForPermission");
}

/** The state of a tab whose agent reports through its hooks; notes on `report` what the screen showed. */
export function decideWithHook(report: HookReport, screen: ScreenView): HookDecision {
  const fromHook: HookDecision = { state: report.state };
  if (report.toolName !== null) fromHook.toolName = report.toolName;
  if (report.line !== null) fromHook.line = report.line;
  if (report.state === "waitingForPermission") {
    if (screen.state === "waitingForPermission") {
      report.questionShown = true;
      if (fromHook.line === undefined && screen.line !== undefined) fromHook.line = screen.line;
      return fromHook;
    }
    // The question was on the screen and went: the user answered it, and the tool runs.
    if (report.questionShown && isBusy(screen.state)) {
      const running: HookDecision = { state: "toolRunning" };
      if (report.toolName !== null) running.toolName = report.toolName;
      return running;
    }
    return fromHook;
  }
  // No hook tells of a question the agent asks in its own words; the screen shows it.
  if (isBusy(report.state) && asksTheUser(screen)) {
    const asked: HookDecision = { state: screen.state };
    if (screen.line !== undefined) asked.line = screen.line;
    return asked;
  }
  return fromHook;
}
