import { useEffect } from "react";
import { useStores } from "../bindings/stores-context";
import { TabBar } from "../workspace/tab-bar";
import { TerminalGrid } from "../workspace/terminal-grid";
import { closeOnRequest } from "./window-close";

/** The second terminal window: tabs and their grid, nothing else. */
export function OverflowView() {
  const { tabManager, themeStore } = useStores();
  useEffect(() => {
    void tabManager.init("overflow");
    // Drawn in the user's theme like the main window, not in the style sheet's default.
    void themeStore.init();
  }, [tabManager, themeStore]);
  useEffect(() => closeOnRequest(tabManager), [tabManager]);
  return (
    <div className="app app-overflow">
      <TabBar />
      <div className="main-area">
        <div className="workspace-column">
          <TerminalGrid />
        </div>
      </div>
    </div>
  );
}
