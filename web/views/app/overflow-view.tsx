import { useEffect } from "react";
import { useTabManager } from "../bindings/use-tabs";
import { TabBar } from "../workspace/tab-bar";
import { TerminalGrid } from "../workspace/terminal-grid";

/** The second terminal window: tabs and their grid, nothing else. */
export function OverflowView() {
  const tabManager = useTabManager();
  useEffect(() => {
    void tabManager.init("overflow");
  }, [tabManager]);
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
