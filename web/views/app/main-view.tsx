import { useEffect, useRef, useState } from "react";
import { listenEvent } from "../../platform/events";
import { startAttentionCenter, type AttentionCenter } from "../../state/attention/attention-center";
import { openSettings } from "../../state/tabs/child-windows";
import { useStores } from "../bindings/stores-context";
import { CommandPalette } from "../palette/command-palette";
import { SearchBar } from "../search/search-bar";
import { Sidebar } from "../sidebar/sidebar";
import { TabBar } from "../workspace/tab-bar";
import { TerminalGrid } from "../workspace/terminal-grid";
import { startWorktreeWatch } from "../../state/worktrees/worktree-watch";
import { startDockBadgeUpdater } from "./dock-badge-updater";
import { startOpeningLaunchTabs } from "./launch-tabs";
import { runMenuAction, toggleSidebarClass } from "./menu-actions";
import { pageShortcutFor } from "./page-shortcuts";
import { holdMotionDuringFloods } from "./flood-motion";
import { NewWorktreeDialog } from "./new-worktree-dialog";
import { QuestionDialog } from "./question-dialog";
import { answerQuitRequests } from "./quit-request";
import { documentFocus } from "./window-activity";
import { closeOnRequest } from "./window-close";

/** The workspace window: tab bar, sidebar, terminal grid, palette and search bar. */
export function MainView() {
  const { tabManager, commandLibrary, themeStore } = useStores();
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const attention = useRef<AttentionCenter | null>(null);

  useEffect(() => {
    // Started beside the tab manager (below); each store draws what it has as soon as it has it.
    void commandLibrary.init();
    void themeStore.init();
  }, [commandLibrary, themeStore]);

  // Whatever page the sidebar shows, a command saved in an editor window must be here before
  // this window next writes the library, or that write would drop it.
  useEffect(() => commandLibrary.followLibraryChanges(), [commandLibrary]);
  useEffect(() => holdMotionDuringFloods(tabManager.flood), [tabManager]);
  useEffect(() => tabManager.inputFirst.watch(window), [tabManager]);

  useEffect(() => {
    // Tabs asked for by later launches wait until the saved ones are back.
    const stopLaunchTabs = startOpeningLaunchTabs(tabManager, tabManager.init("main"));
    const stopClose = closeOnRequest(tabManager);
    const stopQuit = answerQuitRequests(tabManager);
    const center = startAttentionCenter(tabManager, documentFocus());
    attention.current = center;
    const stopMenu = listenEvent("menu-event", (id) =>
      runMenuAction(tabManager, id, {
        toggleSidebar: toggleSidebarClass,
        openSettings: () => void openSettings(),
        showNextTabNeedingAttention: () => center.showNextTabNeedingAttention(),
      }),
    );
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = pageShortcutFor(event);
      if (shortcut === null) return;
      event.preventDefault();
      if (shortcut === "toggle-palette") setPaletteOpen((open) => !open);
      else setSearchOpen((open) => !open);
    };
    window.addEventListener("keydown", onKeyDown);
    const stopBadge = startDockBadgeUpdater(tabManager);
    const stopWorktreeWatch = startWorktreeWatch(tabManager);
    return () => {
      stopLaunchTabs();
      stopClose();
      stopQuit();
      stopMenu();
      window.removeEventListener("keydown", onKeyDown);
      stopBadge();
      stopWorktreeWatch();
      center.stop();
    };
  }, [tabManager]);

  return (
    <div className="app">
      <TabBar />
      <div className="main-area">
        <Sidebar />
        <div className="workspace-column">
          {searchOpen && <SearchBar onClose={() => setSearchOpen(false)} />}
          <TerminalGrid />
        </div>
      </div>
      {paletteOpen && (
        <CommandPalette
          onClose={() => setPaletteOpen(false)}
          onToggleSidebar={toggleSidebarClass}
          onNextTabNeedingAttention={() => attention.current?.showNextTabNeedingAttention()}
        />
      )}
      <QuestionDialog />
      <NewWorktreeDialog />
    </div>
  );
}
