// Tab changes asked for by the views. A view has nothing to show for a failure, so it is logged.
import type { MouseEvent } from "react";
import type { TabManager } from "../../state/tab-manager";

export function createTabFromView(manager: TabManager, cwd?: string): void {
  manager.createTab(undefined, cwd).catch((error: unknown) => console.warn("Failed to create tab:", error));
}

export function closeTabFromView(manager: TabManager, tabId: string): void {
  manager.closeTab(tabId).catch((error: unknown) => console.warn("Failed to close tab:", error));
}

/** A close button inside a clickable tab, pane or card: the click closes without selecting. */
export function closeButtonClick(manager: TabManager, tabId: string): (event: MouseEvent) => void {
  return (event) => {
    event.stopPropagation();
    closeTabFromView(manager, tabId);
  };
}
