// Opens the app's secondary windows. Each label names one window; asking for a label that is
// already open focuses that window and leaves its content as it is.
import { createWindow, focusWindow, windowExists } from "../../platform/windows";

export interface ChildWindowSpec {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
}

async function focusIfOpen(label: string): Promise<boolean> {
  if (!(await windowExists(label))) return false;
  await focusWindow(label);
  return true;
}

/** A fixed-size dialog window with the system's decorations. */
export async function openChildWindow(spec: ChildWindowSpec): Promise<void> {
  if (await focusIfOpen(spec.label)) return;
  await createWindow({ ...spec, resizable: false, decorations: true });
}

export function openSettings(): Promise<void> {
  return openChildWindow({ label: "settings", url: "index.html?window=settings", title: "Settings", width: 420, height: 480 });
}

export function openNewCommand(commandText?: string): Promise<void> {
  const query = new URLSearchParams({ window: "new-command" });
  if (commandText !== undefined && commandText !== "") query.set("cmd", commandText);
  return openChildWindow({ label: "new-command", url: "index.html?" + query.toString(), title: "New Command", width: 400, height: 520 });
}

export function openEditCommand(commandId: string): Promise<void> {
  return openChildWindow({
    label: "edit-command-" + commandId,
    url: "index.html?window=edit-command&id=" + encodeURIComponent(commandId),
    title: "Edit Command",
    width: 400,
    height: 520,
  });
}

export function openNewFolder(): Promise<void> {
  return openChildWindow({ label: "new-folder", url: "index.html?window=new-folder", title: "New Folder", width: 340, height: 200 });
}

export const OVERFLOW_WINDOW_LABEL = "overflow";

/** Opens the second terminal window, or focuses it when it is already open. */
export async function openOverflowWindow(): Promise<void> {
  if (await focusIfOpen(OVERFLOW_WINDOW_LABEL)) return;
  await createWindow({
    label: OVERFLOW_WINDOW_LABEL,
    url: "index.html?window=overflow",
    title: "Pimlet — Terminals",
    width: 900,
    height: 700,
    // Six panes of about 220 x 250 px, each with its header, a few rows and its composer; the
    // main window's minimum adds its sidebar to the same.
    minWidth: 680,
    minHeight: 580,
    resizable: true,
    decorations: true,
  });
}
