// Prompts written while a tab's agent is busy wait here, in sending order, until the
// output pipeline takes the tab to be idle again and drains one. A prompt written for an
// interactive program that ends first is held, never given to the shell's prompt.
import type { TabHost } from "./tab-host";
import { lastCommandName, type QueuedPrompt, type Tab, type TabState } from "./tab-records";
import type { TabTerminal } from "../terminal/tab-terminal";

export type { QueuedPrompt } from "./tab-records";

/** Queues a prompt; a tab whose shell has exited takes none. */
export function enqueuePrompt(manager: TabHost, tabId: string, text: string): void {
  const tab = manager.getTab(tabId);
  if (!tab || tab.terminalExited) return;
  const prompt: QueuedPrompt = { id: crypto.randomUUID(), text, createdAt: manager.scheduler.now() };
  const typedFor = interactiveProgramOf(tab, manager.terminals.get(tabId));
  if (typedFor) prompt.typedFor = typedFor;
  tab.queue.push(prompt);
  manager.notifyContent(tabId);
}

/** The program in front when it takes typed input itself; none for a command that only runs. */
function interactiveProgramOf(tab: Tab, terminal: TabTerminal | undefined): QueuedPrompt["typedFor"] {
  if (!terminal || terminal.phase !== "running") return undefined;
  if (!terminal.inputWatch.interactive && !tab.fullScreen) return undefined;
  const program = tab.program ?? lastCommandName(tab) ?? "its program";
  return { program, commandStartedAt: terminal.commandStartedAt };
}

/** The program the prompt was written for is still the one running. */
function stillInFront(prompt: QueuedPrompt, terminal: TabTerminal | undefined): boolean {
  if (!prompt.typedFor) return true;
  return terminal?.phase === "running" && terminal.commandStartedAt === prompt.typedFor.commandStartedAt;
}

/** Sends a queued prompt now, on the user's word: a held one, or any other. */
export function sendQueuedPrompt(manager: TabHost, tabId: string, promptId: string): void {
  const tab = manager.getTab(tabId);
  const index = tab?.queue.findIndex((prompt) => prompt.id === promptId) ?? -1;
  if (!tab || index < 0) return;
  const [prompt] = tab.queue.splice(index, 1);
  manager.notifyContent(tabId);
  if (prompt) sendKeepingRefused(manager, tab, prompt, index);
}

/**
 * Sends a prompt taken from the queue. Refused (its context would run) or not confirmed, it
 * goes back to its place, held for the user: a queued text is never lost.
 */
function sendKeepingRefused(manager: TabHost, tab: Tab, prompt: QueuedPrompt, index: number): void {
  manager.sendCommand(tab.id, prompt.text).then(
    (written) => {
      if (written || manager.getTab(tab.id) !== tab) return;
      prompt.held = "Not sent";
      tab.queue.splice(Math.min(index, tab.queue.length), 0, prompt);
      manager.notifyContent(tab.id);
    },
    (error: unknown) => console.warn("Queued prompt send failed", error),
  );
}

export function removeFromQueue(manager: TabHost, tabId: string, promptId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  const index = tab.queue.findIndex((prompt) => prompt.id === promptId);
  if (index >= 0) tab.queue.splice(index, 1);
  manager.notifyContent(tabId);
}

export function updateQueuedPrompt(manager: TabHost, tabId: string, promptId: string, text: string): void {
  const prompt = manager.getTab(tabId)?.queue.find((entry) => entry.id === promptId);
  if (!prompt) return;
  prompt.text = text;
  manager.notifyContent(tabId);
}

/** Puts the named prompts first, in the given order; the others follow in their current order. */
export function reorderQueue(manager: TabHost, tabId: string, promptIds: readonly string[]): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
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
  manager.notifyContent(tabId);
}

export function clearQueue(manager: TabHost, tabId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab) return;
  tab.queue.splice(0);
  manager.notifyContent(tabId);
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
export function drainQueue(manager: TabHost, tabId: string): void {
  const tab = manager.getTab(tabId);
  if (!tab || tab.terminalExited || !SENDABLE_STATES.has(tab.state)) return;
  const next = tab.queue[0];
  if (!next || next.held) return;
  if (!stillInFront(next, manager.terminals.get(tabId))) {
    // Its program is gone: what was typed for it must not run as a shell command.
    for (const prompt of tab.queue) {
      if (!stillInFront(prompt, manager.terminals.get(tabId))) prompt.held = `Not sent: ${prompt.typedFor!.program} has ended`;
    }
    manager.notifyContent(tabId);
    return;
  }
  tab.queue.shift();
  manager.notifyContent(tabId);
  sendKeepingRefused(manager, tab, next, 0);
}
