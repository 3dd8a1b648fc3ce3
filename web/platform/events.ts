// Named events: the native ones ("pty-output", "pty-exit", "menu-event", "notification-clicked",
// "shell-history-changed")
// and those windows send one another through the app shell's bus.
import { invoke, listen } from "./bridge";

export interface PtyOutputPayload {
  id: string;
  data: string;
  /** How many raw bytes of the terminal this event carries: what `ackOutput` acknowledges. */
  bytes: number;
}

export interface PtyExitPayload {
  id: string;
  exitCode: number | null;
}

export interface TabCountPayload {
  source: "main" | "overflow";
  count: number;
  /** The sender has just started and knows nothing of the other window yet: answer with your count. */
  hello?: boolean;
}

export interface CreateTabPayload {
  /** The terminal window asked for the tab; the overflow window when absent. */
  window?: "main" | "overflow";
  name?: string;
  /** The directory the tab's shell starts in; the home folder when absent. */
  cwd?: string;
}

/** A tab asked for by launching the app again (`pimlet --new-tab [--cwd DIR]`). */
export interface OpenTabPayload {
  /** Absolute; null for the home folder. */
  cwd: string | null;
}

/** A tab of one terminal window, named by that window's label and the tab's id. */
export interface TabAddress {
  window: string;
  tab: string;
}

/** What a terminal window tells the other one about its tabs, for moving between windows. */
export interface WindowTabsPayload {
  source: "main" | "overflow";
  /** The window's tabs in order, each with whether its state needs attention. */
  tabs: Array<{ id: string; attention: boolean }>;
  activeTabId: string | null;
  /** Whether the window has the keyboard focus. */
  focused: boolean;
}

/** A main window about to ask before a quit wants to know what the other window would lose. */
export interface WouldEndQuery {
  requestId: string;
}

/** The answer: what closing the sender's tabs would end, as it would be said to the user. */
export interface WouldEndAnswer {
  requestId: string;
  source: "main" | "overflow";
  lines: string[];
}

/** A report of an agent's hooks (`pimlet signal`); the texts are the agent's, not yet made safe. */
export interface HookSignalPayload {
  /** The terminal id. */
  id: string;
  state: string;
  toolName?: string;
  message?: string;
  agent?: string;
}

/** Payload type of every event of the program, by name. */
export interface PimletEventMap {
  "pty-output": PtyOutputPayload;
  "pty-exit": PtyExitPayload;
  /** What the hooks of the agent in that terminal reported, through `pimlet signal`. */
  "agent-signal": HookSignalPayload;
  /** The activated menu item's id. */
  "menu-event": string;
  /** Sent to the main window alone, once it has called `markWindowReady`. */
  "open-tab": OpenTabPayload;
  /** The user clicked a desktop notification about that tab. */
  "notification-clicked": TabAddress;
  "pimlet:tab-count": TabCountPayload;
  /** The window holding that tab comes to the front showing it. */
  "pimlet:show-tab": TabAddress;
  "pimlet:window-tabs": WindowTabsPayload;
  "pimlet:create-tab": CreateTabPayload;
  "pimlet:overflow-close": null;
  "pimlet:what-would-end": WouldEndQuery;
  "pimlet:would-end": WouldEndAnswer;
  "library-changed": null;
  /** A shell wrote one of the history files the history search reads. */
  "shell-history-changed": null;
  /** The theme preference another window has just chosen. */
  "pimlet:theme-changed": { theme: "light" | "dark" | "system"; source: string };
  /** The minimum contrast for terminal colours another window has just chosen (1 is off). */
  "pimlet:minimum-contrast-changed": { ratio: number; source: string };
  /** Whether tabs' transcripts are kept after quitting, as another window has just chosen. */
  "pimlet:keep-transcripts-changed": { keep: boolean; source: string };
  /** The user asked to forget every kept transcript: what the tabs showed until `at` is kept no more. */
  "pimlet:transcripts-forgotten": { at: number };
}

export type PimletEventName = keyof PimletEventMap;

/** Broadcasts an event to every window, this one included. */
export async function emitToAllWindows<K extends PimletEventName>(
  event: K,
  payload: PimletEventMap[K],
): Promise<void> {
  await invoke("shell.events.emit", { event, payload: payload ?? null });
}

/** Hears one event of the program; returns the unsubscribe function. */
export function listenEvent<K extends PimletEventName>(
  event: K,
  handler: (payload: PimletEventMap[K]) => void,
): () => void {
  return listen(event, (payload) => handler(payload as PimletEventMap[K]));
}
