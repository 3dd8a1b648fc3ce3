// Prompts written while a tab's agent is busy wait here, in sending order, until the
// output pipeline takes the tab to be idle again and drains one. A prompt written for an
// interactive program that ends first is held, never given to the shell's prompt.
import { sendCommand } from "../transcript/output-pipeline";
import { lastCommandName, type QueuedPrompt, type Tab, type TabState } from "./tab-records";
import type { TabSession } from "./tab-session";
import type { TabTerminal } from "../terminal/tab-terminal";

export type { QueuedPrompt } from "./tab-records";

/** Queues a prompt; a tab whose shell has exited takes none. */
export function enqueuePrompt(session: TabSession, text: string): void {
  const tab = session.tab;
  if (session.closed || tab.terminalExited) return;
  const prompt: QueuedPrompt = { id: crypto.randomUUID(), text, createdAt: session.scheduler.now() };
  const typedFor = interactiveProgramOf(tab, session.terminal);
  if (typedFor) prompt.typedFor = typedFor;
  tab.queue.push(prompt);
  session.notifyContent();
}

/** The program in front when it takes typed input itself; none for a command that only runs. */
function interactiveProgramOf(tab: Tab, terminal: TabTerminal): QueuedPrompt["typedFor"] {
  if (terminal.phase !== "running") return undefined;
  if (!terminal.inputWatch.interactive && !tab.fullScreen) return undefined;
  const program = tab.program ?? lastCommandName(tab) ?? "its program";
  return { program, commandStartedAt: terminal.commandStartedAt };
}

/** The program the prompt was written for is still the one running. */
function stillInFront(prompt: QueuedPrompt, terminal: TabTerminal): boolean {
  if (!prompt.typedFor) return true;
  return terminal.phase === "running" && terminal.commandStartedAt === prompt.typedFor.commandStartedAt;
}

/** Sends a queued prompt now, on the user's word: a held one, or any other. */
export function sendQueuedPrompt(session: TabSession, promptId: string): void {
  const tab = session.tab;
  const index = session.closed ? -1 : tab.queue.findIndex((prompt) => prompt.id === promptId);
  if (index < 0) return;
  const [prompt] = tab.queue.splice(index, 1);
  session.notifyContent();
  if (prompt) sendKeepingRefused(session, prompt, index);
}

/**
 * Sends a prompt taken from the queue. Refused (its context would run) or not confirmed, it
 * goes back to its place, held for the user: a queued text is never lost.
 */
function sendKeepingRefused(session: TabSession, prompt: QueuedPrompt, index: number): void {
  const tab = session.tab;
  sendCommand(session, prompt.text).then(
    (written) => {
      if (written || session.closed) return;
      prompt.held = "Not sent";
      tab.queue.splice(Math.min(index, tab.queue.length), 0, prompt);
      session.notifyContent();
    },
    (error: unknown) => console.warn("Queued prompt send failed", error),
  );
}

export function removeFromQueue(session: TabSession, promptId: string): void {
  const tab = session.tab;
  if (session.closed) return;
  const index = tab.queue.findIndex((prompt) => prompt.id === promptId);
  if (index >= 0) tab.queue.splice(index, 1);
  session.notifyContent();
}

export function updateQueuedPrompt(session: TabSession, promptId: string, text: string): void {
  const prompt = session.closed ? undefined : session.tab.queue.find((entry) => entry.id === promptId);
  if (!prompt) return;
  prompt.text = text;
  session.notifyContent();
}

/** Puts the named prompts first, in the given order; the others follow in their current order. */
export function reorderQueue(session: TabSession, promptIds: readonly string[]): void {
  const tab = session.tab;
  if (session.closed) return;
  const byId = new Map(tab.queue.map((prompt) => [prompt.id, prompt] as const));
  const placed = new Set<string>();
  const reordered: QueuedPrompt[] = [];
  for (const id of promptIds) {
    const prompt = byId.get(id);
    if (!prompt || placed.has(id)) continue;
    placed.add(id);
    reordered.push(prompt);
  }
  for (const prompt of tab.queue) {
    if (!placed.has(prompt.id)) reordered.push(prompt);
  }
  tab.queue.splice(0, tab.queue.length, ...reordered);
  session.notifyContent();
}

export function clearQueue(session: TabSession): void {
  const tab = session.tab;
  if (session.closed) return;
  tab.queue.splice(0);
  session.notifyContent();
}

/**
 * The states in which a prompt may be written: the program waits for one. A busy agent would
 * take it as typing ahead at best, and in "waitingForPermission" it would answer the question.
 */
export const SENDABLE_STATES: ReadonlySet<TabState> = new Set(["waiting", "done", "idle"]);

/**
 * Sends the first queued prompt, without waiting for the write, when the tab takes prompts.
 * One drain sends one prompt: the next waits for the next time the tab takes one.
 */
export function drainQueue(session: TabSession): void {
  const tab = session.tab;
  if (session.closed || tab.terminalExited || !SENDABLE_STATES.has(tab.state)) return;
  const next = tab.queue[0];
  if (!next || next.held) return;
  if (!stillInFront(next, session.terminal)) {
    // Its program is gone: what was typed for it must not run as a shell command.
    for (const prompt of tab.queue) {
      if (!stillInFront(prompt, session.terminal)) prompt.held = `Not sent: ${prompt.typedFor!.program} has ended`;
    }
    session.notifyContent();
    return;
  }
  tab.queue.shift();
  session.notifyContent();
  sendKeepingRefused(session, next, 0);
}
