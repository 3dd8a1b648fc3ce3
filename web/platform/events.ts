// Named events: the native ones ("pty-output", "pty-exit", "menu-event") and those windows send
// one another through the app shell's bus.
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
}

export interface CreateTabPayload {
  name?: string;
  /** The directory the tab's shell starts in; the home folder when absent. */
  cwd?: string;
}

/** A tab asked for by launching the app again (`pimlet --new-tab [--cwd DIR]`). */
export interface OpenTabPayload {
  /** Absolute; null for the home folder. */
  cwd: string | null;
}

/** Payload type of every event of the program, by name. */
export interface PimletEventMap {
  "pty-output": PtyOutputPayload;
  "pty-exit": PtyExitPayload;
  /** The activated menu item's id. */
  "menu-event": string;
  /** Sent to the main window alone, once it has called `markWindowReady`. */
  "open-tab": OpenTabPayload;
  "pimlet:tab-count": TabCountPayload;
  "pimlet:create-tab": CreateTabPayload;
  "pimlet:overflow-close": null;
  "library-changed": null;
  /** The theme preference another window has just chosen. */
  "pimlet:theme-changed": { theme: "light" | "dark" | "system"; source: string };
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
