// Tabs asked for by launching the app again while it runs (`pimlet --new-tab --cwd DIR`).
import { listenEvent } from "../../platform/events";
import { markWindowReady } from "../../platform/windows";
import type { TabManager } from "../../state/tabs/tab-manager";
import { createTabFromView } from "../bindings/tab-actions";

/**
 * Opens each requested tab in the main window. The native side holds the requests until the
 * page says it listens, which it does once the saved tabs are back, so a requested tab comes
 * after them and never races their restore. Returns the unsubscribe function.
 */
export function startOpeningLaunchTabs(manager: TabManager, restored: Promise<void>): () => void {
  const stop = listenEvent("open-tab", ({ cwd }) => createTabFromView(manager, cwd ?? undefined));
  void restored
    .catch(() => {})
    .then(() => markWindowReady())
    .catch((error: unknown) => console.warn("Failed to take launch requests:", error));
  return stop;
}
