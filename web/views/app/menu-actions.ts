// What the main window does for each item of the native menu.
import type { TabManager } from "../../state/tabs/tab-manager";
import { clearTranscript } from "../../state/transcript/output-pipeline";
import { askForWorktreeTab, closeTabFromView, createTabFromView, selectTabBeside } from "../bindings/tab-actions";

export interface MenuHandlers {
  toggleSidebar(): void;
  openSettings(): void;
  showNextTabNeedingAttention(): void;
}

export function runMenuAction(manager: TabManager, id: string, handlers: MenuHandlers): void {
  const active = manager.activeTab;
  switch (id) {
    case "new_tab":
      createTabFromView(manager);
      return;
    case "new_worktree_tab":
      askForWorktreeTab(manager);
      return;
    case "close_tab":
      if (active) closeTabFromView(manager, active.id);
      return;
    case "next_tab":
      selectTabBeside(manager, 1);
      return;
    case "prev_tab":
      selectTabBeside(manager, -1);
      return;
    case "clear": {
      const session = manager.activeSession;
      if (session) clearTranscript(session);
      return;
    }
    case "toggle_sidebar":
      handlers.toggleSidebar();
      return;
    case "prefs":
      handlers.openSettings();
      return;
    case "next_attention":
      handlers.showNextTabNeedingAttention();
      return;
  }
  if (id.startsWith("tab_")) {
    const digits = id.slice("tab_".length);
    if (!/^\d+$/.test(digits)) return;
    const tab = manager.tabs[Number(digits) - 1];
    if (tab) manager.selectTab(tab.id);
  }
}

export function toggleSidebarClass(): void {
  document.body.classList.toggle("sidebar-hidden");
}
