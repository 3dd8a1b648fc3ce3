// The state of a tab while a program runs in front of its shell, read from what the program
// says and shows: its hooks' reports first, then its own signals in the output (title, progress), then the rule pack of that program
// over the visible screen, then the generic pack, then the chunk rules. A state lasts as long
// as the screen shows it; no timer moves a tab on by itself.
import { decideWithHook, type HookSignal } from "./agent-hooks";
import { GENERIC_PACK, packForProgram, type AgentPack } from "./agent-packs";
import type { TerminalSignal } from "./agent-signals";
import { readScreen, type ScreenReading } from "./screen-rules";
import { isBusy, needsAttention, type TabState } from "../tabs/tab-records";
import type { AgentTracking, TabTerminal } from "../terminal/tab-terminal";
import type { ScreenText } from "../terminal/terminal-screen";
import type { TabSession } from "../tabs/tab-session";

/** While a program runs in front, the screen is read at least this often. */
export const SCREEN_POLL_MS = 250;
/** Screen updates closer together than this are read once, at the end of the gap. */
export const EVALUATION_GAP_MS = 50;

export interface Decision {
  state: TabState;
  toolName?: string;
  /** The question or message line behind the state. */
  line?: string;
  /** The program itself showed it was at work (not the default of a running command). */
  seenAtWork?: boolean;
  /** The program's input came back: whatever it did before is over. */
  inputBack?: boolean;
}

export interface DecisionInput {
  current: TabState;
  pack: AgentPack | null;
  screen: ScreenText;
  readingTerminal: boolean;
  alternateScreen: boolean;
  title: string | null;
  progress: AgentTracking["progress"];
  /** The program was seen at work since its input last came back: a turn is under way. */
  turnSeen: boolean;
}

/** Where the states the queue may send in begin: the program waits for a new prompt. */
const TAKES_PROMPTS: ReadonlySet<TabState> = new Set(["waiting", "done", "idle"]);

export function decideState(input: DecisionInput): Decision {
  const context = { readingTerminal: input.readingTerminal };
  const fromPack = input.pack ? readScreen(input.screen, input.pack, context) : null;
  // An agent may draw on the alternate screen; any other full-screen program's text (an
  // editor's buffer) is no question to the user.
  const generic = input.alternateScreen && !input.pack ? null : readScreen(input.screen, GENERIC_PACK, context);
  const reading = fromPack ?? generic;
  const title = input.title;
  const titleState = title === null ? null : (input.pack?.titleRules.find((rule) => rule.pattern.test(title))?.state ?? null);

  if (titleState === "waitingForPermission") {
    const asks = reading?.state === "waitingForPermission";
    return withDetails({ state: "waitingForPermission" }, asks ? reading : null, title ?? undefined);
  }
  // A question on the screen outranks a busy signal: a missed question is the costlier mistake.
  if (reading && (reading.state === "waitingForPermission" || reading.state === "waiting")) {
    return resolve(reading, input);
  }
  if (titleState === "working" || input.progress === "active") {
    if (reading && reading.state !== "ready" && isBusy(reading.state)) return resolve(reading, input);
    return { state: "working", seenAtWork: true };
  }
  if (reading) return resolve(reading, input);
  return { state: "working" };
}

function resolve(reading: ScreenReading, input: DecisionInput): Decision {
  let state: TabState;
  if (reading.state !== "ready") state = reading.state;
  else if (reading.outcome) state = reading.outcome;
  // The input came back after the agent was seen at work (a permission question on the way
  // included): its turn ended. The "working" a tab shows from the program's start is no turn.
  else if (input.turnSeen || input.current === "done") state = "done";
  else state = "waiting";
  const decision = withDetails({ state }, reading);
  if (isBusy(state)) decision.seenAtWork = true;
  if (reading.state === "ready") decision.inputBack = true;
  return decision;
}

function withDetails(decision: Decision, reading: ScreenReading | null, fallbackLine?: string): Decision {
  if (reading?.toolName !== undefined) decision.toolName = reading.toolName;
  const line = reading?.line ?? fallbackLine;
  if (line !== undefined && line !== "") decision.line = line;
  return decision;
}

/** Reads the tab's screen now and takes whatever state it shows. */
export function evaluateAgentState(session: TabSession, terminal: TabTerminal): void {
  const tab = session.tab;
  const tracking = terminal.agent;
  tracking.lastEvaluatedAt = session.scheduler.now();
  if (terminal.phase !== "running" || tab.terminalExited) return;
  const screen = terminal.screen;
  const decision = decideState({
    current: tab.state,
    pack: packForProgram(tracking.programName, tracking.commandLine),
    screen: screen.screenText(),
    readingTerminal: terminal.readingTerminal,
    alternateScreen: screen.alternateActive,
    title: tracking.title,
    progress: tracking.progress,
    turnSeen: tracking.turnSeen,
  });
  applyDecision(session, tracking, tracking.hook ? hookDecision(tracking.hook, decision) : decision);
}

function hookDecision(report: NonNullable<AgentTracking["hook"]>, screen: Decision): Decision {
  const decided: Decision = decideWithHook(report, screen);
  if (isBusy(decided.state)) decided.seenAtWork = true;
  else if (decided.state === "done" || decided.state === "error") decided.inputBack = true;
  return decided;
}

/**
 * A report of the agent's hooks. It is taken at once; "clear" (the agent's session ended) hands
 * the tab back to the screen rules. Reports outside a running command belong to no agent.
 */
export function noteHookSignal(session: TabSession, terminal: TabTerminal, signal: HookSignal): void {
  const tab = session.tab;
  if (terminal.phase !== "running" || tab.terminalExited) return;
  const tracking = terminal.agent;
  if (signal.kind === "clear") {
    tracking.hook = null;
    setHooked(session, false);
  } else {
    tracking.hook = { state: signal.state, toolName: signal.toolName, line: signal.line, questionShown: false };
    setHooked(session, true);
  }
  evaluateAgentState(session, terminal);
}

function setHooked(session: TabSession, hooked: boolean): void {
  const tab = session.tab;
  if ((tab.hooked ?? false) === hooked) return;
  tab.hooked = hooked;
  session.notifyMeta();
}

function applyDecision(session: TabSession, tracking: AgentTracking, decision: Decision): void {
  const tab = session.tab;
  // A permission question belongs to the turn; the input coming back ends it.
  if (decision.seenAtWork) tracking.turnSeen = true;
  else if (decision.inputBack) tracking.turnSeen = false;
  const entered = tab.state !== decision.state;
  let changed = entered;
  if (entered) {
    tab.state = decision.state;
    tracking.attentionRaisedIn = null;
  }
  if (decision.toolName !== undefined && decision.toolName !== tab.toolName) {
    tab.toolName = decision.toolName;
    changed = true;
  }
  if (needsAttention(tab.state)) {
    // Entering takes the line the screen shows, or none; a line that changes later follows it.
    const line = decision.line ?? (entered ? null : (tab.attentionText ?? null));
    if (line !== (tab.attentionText ?? null)) {
      tab.attentionText = line;
      changed = true;
    }
  }
  if (!changed) return;
  session.notifyMeta();
  if (entered && TAKES_PROMPTS.has(tab.state) && tab.queue.length > 0) session.drainQueue();
}

/** After a screen update: read it now, or at the end of the gap when the last read was recent. */
export function scheduleEvaluation(session: TabSession, terminal: TabTerminal): void {
  const tracking = terminal.agent;
  if (tracking.pendingEvaluation !== null || terminal.phase !== "running") return;
  const wait = tracking.lastEvaluatedAt + EVALUATION_GAP_MS - session.scheduler.now();
  if (wait <= 0) {
    evaluateCurrent(session, terminal);
    return;
  }
  tracking.pendingEvaluation = session.scheduler.setTimeout(() => {
    tracking.pendingEvaluation = null;
    evaluateCurrent(session, terminal);
  }, wait);
}

function evaluateCurrent(session: TabSession, terminal: TabTerminal): void {
  if (!session.closed) evaluateAgentState(session, terminal);
}

/**
 * A command began: what was known of the last one goes, and the screen is read on a timer for
 * as long as this one runs, so a state also changes when the screen stands still (a program
 * whose lookup answers late, a spinner that stops without a redraw).
 */
export function watchCommand(session: TabSession, terminal: TabTerminal): void {
  const tracking = terminal.agent;
  forgetCommand(session, terminal);
  const generation = ++tracking.watchGeneration;
  const tick = () => {
    if (tracking.watchGeneration !== generation || terminal.phase !== "running" || session.closed) return;
    evaluateCurrent(session, terminal);
    session.scheduler.setTimeout(tick, SCREEN_POLL_MS);
  };
  session.scheduler.setTimeout(tick, SCREEN_POLL_MS);
}

/** The command ended or a new one began: its program, signals and guesses no longer count. */
export function forgetCommand(session: TabSession, terminal: TabTerminal): void {
  const tracking = terminal.agent;
  tracking.hook = null;
  if (!session.closed) setHooked(session, false);
  tracking.programName = null;
  tracking.commandLine = null;
  tracking.title = null;
  tracking.progress = null;
  tracking.attentionRaisedIn = null;
  tracking.turnSeen = false;
  tracking.watchGeneration += 1;
  if (tracking.pendingEvaluation !== null) {
    session.scheduler.clearTimeout(tracking.pendingEvaluation);
    tracking.pendingEvaluation = null;
  }
}

export function noteProgram(
  session: TabSession,
  terminal: TabTerminal,
  name: string | null,
  commandLine: string | null,
): void {
  const tracking = terminal.agent;
  if (tracking.programName === name && tracking.commandLine === commandLine) return;
  // Another program came to the front: the agent whose hooks reported has left it.
  if (tracking.hook && tracking.programName !== null && name !== null && name !== tracking.programName) {
    tracking.hook = null;
    if (!session.closed) setHooked(session, false);
  }
  tracking.programName = name;
  tracking.commandLine = commandLine;
  scheduleEvaluation(session, terminal);
}

export function noteTitle(session: TabSession, terminal: TabTerminal, title: string): void {
  const tab = session.tab;
  const shown = title === "" ? null : title;
  if (shown !== (tab.title ?? null)) {
    tab.title = shown;
    session.notifyMeta();
  }
  if (terminal.phase !== "running") return;
  terminal.agent.title = shown;
  scheduleEvaluation(session, terminal);
}

export function noteSignal(session: TabSession, terminal: TabTerminal, signal: TerminalSignal): void {
  if (signal.kind === "progress") {
    if (terminal.phase !== "running") return;
    terminal.agent.progress = signal.progress === "active" ? "active" : null;
    scheduleEvaluation(session, terminal);
    return;
  }
  raiseAttention(session, terminal, signal.text);
}

/** A bell asks for the user only from a tab the user is not looking at. */
export function noteBell(session: TabSession, terminal: TabTerminal): void {
  if (session.window.isInFront(session.id)) return;
  raiseAttention(session, terminal, null);
}

/**
 * A notification or bell: its text becomes the tab's message, and the tab asks for the user
 * once per state it is in. A state that needs attention has asked already by being entered.
 */
function raiseAttention(session: TabSession, terminal: TabTerminal, text: string | null): void {
  const tab = session.tab;
  const tracking = terminal.agent;
  let changed = false;
  if (text !== null && text !== tab.attentionText) {
    tab.attentionText = text;
    changed = true;
  }
  if (!needsAttention(tab.state) && tracking.attentionRaisedIn !== tab.state) {
    tracking.attentionRaisedIn = tab.state;
    tab.attentionSeq = (tab.attentionSeq ?? 0) + 1;
    changed = true;
  }
  if (changed) session.notifyMeta();
}
