// Prompts written while a tab's agent is busy wait here, in sending order, until the
// output pipeline takes the tab to be idle again and drains one.
import type { TabHost } from "./tab-host";
import type { QueuedPrompt, TabState } from "./tab-records";

export type { QueuedPrompt } from "./tab-records";

/** Queues a prompt; a tab whose shell has exited takes none. */
export function enqueuePrompt(manager: TabHost, tabId: string, text: string): void {
  const tab = manager.getTab(tabId);
  if (!tab || tab.terminalExited) return;
  tab.queue.push({ id: crypto.randomUUID(), text, createdAt: manager.scheduler.now() });
  manager.notifyContent(tabId);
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
  const next = tab.queue.shift();
  if (!next) return;
  manager.notifyContent(tabId);
  manager.sendCommand(tabId, next.text).catch((error: unknown) => {
    console.warn("Queued prompt send failed", error);
  });
}
