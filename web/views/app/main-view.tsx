import { useEffect, useState } from "react";
import { listenEvent } from "../../platform/events";
import { closeCurrentWindow, onCloseRequested } from "../../platform/windows";
import { openSettings } from "../../state/child-windows";
import { saveAllStores } from "../../state/stores";
import { useStores } from "../bindings/stores-context";
import { CommandPalette } from "../palette/command-palette";
import { SearchBar } from "../search/search-bar";
import { Sidebar } from "../sidebar/sidebar";
import { TabBar } from "../workspace/tab-bar";
import { TerminalGrid } from "../workspace/terminal-grid";
import { startDockBadgeUpdater } from "./dock-badge-updater";
import { startOpeningLaunchTabs } from "./launch-tabs";
import { runMenuAction, toggleSidebarClass } from "./menu-actions";
import { pageShortcutFor } from "./page-shortcuts";

/** The workspace window: tab bar, sidebar, terminal grid, palette and search bar. */
export function MainView() {
  const { tabManager, commandLibrary, themeStore } = useStores();
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);

  useEffect(() => {
    // Started beside the tab manager (below); each store draws what it has as soon as it has it.
    void commandLibrary.init();
    void themeStore.init();
  }, [commandLibrary, themeStore]);

  useEffect(() => {
    // Tabs asked for by later launches wait until the saved ones are back.
    const stopLaunchTabs = startOpeningLaunchTabs(tabManager, tabManager.init("main"));
    // The close is never refused: the stores are saved, then the window goes.
    const stopClose = onCloseRequested(() => {
      void saveAllStores()
        .catch(() => {})
        .finally(() => void closeCurrentWindow());
    });
    const stopMenu = listenEvent("menu-event", (id) =>
      runMenuAction(tabManager, id, {
        toggleSidebar: toggleSidebarClass,
        openSettings: () => void openSettings(),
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
    return () => {
      stopLaunchTabs();
      stopClose();
      stopMenu();
      window.removeEventListener("keydown", onKeyDown);
      stopBadge();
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
      {paletteOpen && <CommandPalette onClose={() => setPaletteOpen(false)} onToggleSidebar={toggleSidebarClass} />}
    </div>
  );
}
