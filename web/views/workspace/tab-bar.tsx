import { useState, type MouseEvent } from "react";
import { startDragging, toggleMaximize } from "../../platform/windows";
import { TAB_LIMIT_MESSAGE } from "../../state/tabs/tab-caps";
import { createTabFromView } from "../bindings/tab-actions";
import { useActiveTabId, useCanCreateTab, useTabList, useTabManager } from "../bindings/use-tabs";
import { IconButton } from "../shared/icon-button";
import { KEY_HINTS } from "../shared/key-hints";
import type { Box } from "../shared/popover-placement";
import { NewTabMenu } from "./new-tab-menu";
import { OtherWindowButton } from "./other-window-button";
import { TabItem } from "./tab-item";
import { WindowNoticeLine } from "./window-notice-line";

// Presses on controls belong to the controls; the rest of the bar is the window's handle.
function onControl(target: EventTarget): boolean {
  return target instanceof Element && target.closest("button, input, a") !== null;
}

function warnOnFailure(what: string) {
  return (error: unknown) => console.warn(`Failed to ${what}:`, error);
}

export function TabBar() {
  const tabs = useTabList();
  const activeTabId = useActiveTabId();
  const canCreate = useCanCreateTab();
  const manager = useTabManager();
  const [newTabMenuAt, setNewTabMenuAt] = useState<Box | null>(null);

  const onMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0 || onControl(event.target)) return;
    event.preventDefault();
    startDragging().catch(warnOnFailure("drag the window"));
  };

  const onDoubleClick = (event: MouseEvent<HTMLDivElement>) => {
    if (onControl(event.target)) return;
    toggleMaximize().catch(warnOnFailure("toggle maximise"));
  };

  return (
    <div className="tab-bar" onMouseDown={onMouseDown} onDoubleClick={onDoubleClick}>
      <div className="tab-bar-left" />
      <div className="tab-list" role="tablist" aria-label="Terminals">
        {tabs.map((tab) => (
          <TabItem key={tab.id} tabId={tab.id} active={tab.id === activeTabId} canClose={tabs.length > 1} />
        ))}
      </div>
      <div className="tab-actions">
        <WindowNoticeLine />
        <OtherWindowButton />
        <IconButton
          size="sm"
          title={canCreate ? `New Terminal (${KEY_HINTS.newTerminal})` : TAB_LIMIT_MESSAGE}
          label="New Terminal"
          disabled={!canCreate}
          onClick={() => createTabFromView(manager)}
          onContextMenu={(event) => {
            event.preventDefault();
            const rect = event.currentTarget.getBoundingClientRect();
            setNewTabMenuAt({ left: rect.left, top: rect.top, width: rect.width, height: rect.height });
          }}
        >
          +
        </IconButton>
        {newTabMenuAt && <NewTabMenu anchor={newTabMenuAt} onClose={() => setNewTabMenuAt(null)} />}
      </div>
    </div>
  );
}
