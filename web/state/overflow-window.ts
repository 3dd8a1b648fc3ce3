import { createWindow, focusWindow, windowExists } from "../platform/windows";

export const OVERFLOW_WINDOW_LABEL = "overflow";

/** Opens the second terminal window, or focuses it when it is already open. */
export async function openOverflowWindow(): Promise<void> {
  if (await windowExists(OVERFLOW_WINDOW_LABEL)) {
    await focusWindow(OVERFLOW_WINDOW_LABEL);
    return;
  }
  await createWindow({
    label: OVERFLOW_WINDOW_LABEL,
    url: "index.html?window=overflow",
    title: "Pimlet — Terminals",
    width: 900,
    height: 700,
    resizable: true,
    decorations: true,
  });
}
