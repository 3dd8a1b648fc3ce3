import { memo, useRef } from "react";
import { MAX_TABS_PER_WINDOW } from "../../state/tabs/tab-manager";
import { useActiveTabId, useTabList } from "../bindings/use-tabs";
import { GridPane } from "./grid-pane";
import { useKeyboardFollowsTab } from "./keyboard-follows-tab";
import { useTabCyclingKeys } from "./tab-cycling-keys";

// Selecting a tab changes the props of two panes only; the others keep their last drawing.
const Pane = memo(GridPane);

/** The window's terminals side by side, laid out by the style sheet from their count. */
export function TerminalGrid() {
  const tabs = useTabList();
  const activeTabId = useActiveTabId();
  const gridRef = useRef<HTMLDivElement>(null);
  useKeyboardFollowsTab(gridRef);
  useTabCyclingKeys();
  const shared = tabs.length > 1;
  return (
    <div className="content">
      <div className="terminal-grid" data-count={Math.min(tabs.length, MAX_TABS_PER_WINDOW)} ref={gridRef}>
        {tabs.map((tab, index) => (
          <Pane
            key={tab.id}
            tabId={tab.id}
            position={index + 1}
            active={tab.id === activeTabId}
            canClose={shared}
            compact={shared}
          />
        ))}
      </div>
    </div>
  );
}
