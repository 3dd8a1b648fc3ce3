// Clients of the app shell's window facility and the two events it sends to a single window.
import { invoke, listen } from "./bridge";

export interface WindowOptions {
  label: string;
  /** Page address relative to the app, e.g. "index.html?window=settings". */
  url: string;
  title: string;
  width: number;
  height: number;
  minWidth?: number;
  minHeight?: number;
  resizable?: boolean;
  decorations?: boolean;
  center?: boolean;
  focus?: boolean;
  visible?: boolean;
  maximized?: boolean;
  fullscreen?: boolean;
  alwaysOnTop?: boolean;
}

export type FileDropEvent =
  | { type: "over"; paths: string[]; x: number; y: number }
  | { type: "drop"; paths: string[]; x: number; y: number }
  | { type: "leave" };

export const CLOSE_REQUESTED_EVENT = "pimlet:close-requested";
export const QUIT_REQUESTED_EVENT = "pimlet:quit-requested";
export const FILE_DROP_EVENT = "pimlet:file-drop";

/** The calling window's label ("main", "overflow", "settings", ...). */
export function currentWindowLabel(): Promise<string> {
  return invoke("shell.window.current") as Promise<string>;
}

/** Opens a window; rejects when the label is already in use. */
export async function createWindow(options: WindowOptions): Promise<void> {
  await invoke("shell.window.create", { ...options });
}

export async function windowExists(label: string): Promise<boolean> {
  return (await invoke("shell.window.exists", { label })) === true;
}

export async function focusWindow(label: string): Promise<void> {
  await invoke("shell.window.focus", { label });
}

/**
 * Tells the native side that this page now hears the events meant for it alone ("open-tab"):
 * those sent earlier were held back for it, and arrive now.
 */
export async function markWindowReady(): Promise<void> {
  await invoke("shell.window.ready");
}

/** Closes the calling window at once, without a close request. */
export async function closeCurrentWindow(): Promise<void> {
  await invoke("shell.window.close");
}

export async function startDragging(): Promise<void> {
  await invoke("shell.window.startDragging");
}

export async function toggleMaximize(): Promise<void> {
  await invoke("shell.window.toggleMaximize");
}

/**
 * Hears a request to close this window. The window stays open until the page calls
 * `closeCurrentWindow`; the native side closes it anyway 3 seconds after the request, unless
 * the page calls `holdClose` to ask the user first. `confirmed`: the user has already agreed
 * to what the close ends (a quit they confirmed), so the page closes without asking.
 */
export function onCloseRequested(handler: (request: { confirmed: boolean }) => void): () => void {
  return listen(CLOSE_REQUESTED_EVENT, (payload) => {
    handler({ confirmed: (payload as { confirmed?: unknown } | null)?.confirmed === true });
  });
}

/** Stops the native side's bounded wait for this window's answer to its close request. */
export async function holdClose(): Promise<void> {
  await invoke("shell.window.holdClose");
}

/**
 * Hears, in the main window only, that the user asked to quit (the menu, Ctrl+Q, the main
 * window's close button). The page answers with `quitApp`, or `holdQuit` while it asks the
 * user; without an answer the app quits 3 seconds later.
 */
export function onQuitRequested(handler: () => void): () => void {
  return listen(QUIT_REQUESTED_EVENT, () => handler());
}

/** Closes every window as agreed: each page saves, then goes. */
export async function quitApp(): Promise<void> {
  await invoke("shell.app.quit");
}

export async function holdQuit(): Promise<void> {
  await invoke("shell.app.holdQuit");
}

export function onFileDrop(handler: (event: FileDropEvent) => void): () => void {
  return listen(FILE_DROP_EVENT, (payload) => handler(payload as FileDropEvent));
}
