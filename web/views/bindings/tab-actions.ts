// Tab changes asked for by the views. A view has nothing to show for a failure, so it is logged.
import type { MouseEvent } from "react";
import { getForegroundProcess } from "../../platform/commands";
import { closeTabQuestion, programsThatWouldEnd } from "../../state/tabs/ending-work";
import type { TabManager } from "../../state/tabs/tab-manager";

export function createTabFromView(manager: TabManager, cwd?: string): void {
  manager.createTab(undefined, cwd).catch((error: unknown) => console.warn("Failed to create tab:", error));
}

/** Selects the tab `step` places after the active one (before, for -1), round from the ends. */
export function selectTabBeside(manager: TabManager, step: 1 | -1): void {
  const tabs = manager.tabs;
  const index = tabs.findIndex((tab) => tab.id === manager.activeTabId);
  if (index < 0 || tabs.length < 2) return;
  const next = tabs[(index + step + tabs.length) % tabs.length];
  if (next) manager.selectTab(next.id);
}

/** Opens the "New Tab in Worktree" dialog, proposing the active tab's repository. */
export function askForWorktreeTab(manager: TabManager): void {
  manager.worktreeRequest.show({ repo: manager.activeTab?.worktree?.repo ?? manager.activeTab?.cwd ?? "~" });
}

/** Every way of closing one tab comes here: a program still running in it is asked about first. */
export function closeTabFromView(manager: TabManager, tabId: string): void {
  closeAfterAsking(manager, tabId).catch((error: unknown) => console.warn("Failed to close tab:", error));
}

async function closeAfterAsking(manager: TabManager, tabId: string): Promise<void> {
  const session = manager.session(tabId);
  if (!session) return;
  const work = await programsThatWouldEnd([session], getForegroundProcess);
  if (work.length > 0 && !(await manager.questions.ask(closeTabQuestion(session.tab.name, work)))) return;
  await manager.closeTab(tabId);
}

/** A close button inside a clickable tab, pane or card: the click closes without selecting. */
export function closeButtonClick(manager: TabManager, tabId: string): (event: MouseEvent) => void {
  return (event) => {
    event.stopPropagation();
    closeTabFromView(manager, tabId);
  };
}
