import { memo, useState, type KeyboardEvent } from "react";
import { needsAttention } from "../../state/tabs/tab-records";
import { closeButtonClick, closeTabFromView } from "../bindings/tab-actions";
import { useTabManager, useTabMeta } from "../bindings/use-tabs";
import { CountBadge } from "../shared/count-badge";
import { moveFocusInList } from "../shared/pressable";
import { StateDot } from "../shared/state-dot";
import { useThemeColor } from "../shared/theme-color";
import { attentionColor } from "./attention-color";

export interface TabItemProps {
  tabId: string;
  active: boolean;
  canClose: boolean;
}

/** One tab of the tab bar; redraws only when its own tab's name, colour or state changes. */
export const TabItem = memo(function TabItem({ tabId, active, canClose }: TabItemProps) {
  const tab = useTabMeta(tabId);
  const manager = useTabManager();
  const adjust = useThemeColor();
  const [hovered, setHovered] = useState(false);
  if (!tab) return null;

  const close = closeButtonClick(manager, tabId);

  // The strip is one stop of the Tab key (the active tab); the arrows move between its tabs,
  // Enter or Space selects, Delete closes.
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (moveFocusInList(event, ".tab-item", "horizontal")) return;
    if (event.key === "Delete" && canClose) {
      event.preventDefault();
      closeTabFromView(manager, tabId);
    }
  };

  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      tabIndex={active ? 0 : -1}
      aria-keyshortcuts={canClose ? "Delete" : undefined}
      className={active ? "tab-item active" : "tab-item"}
      style={active ? { background: `color-mix(in srgb, ${adjust(tab.color)} var(--tint-3), transparent)` } : undefined}
      // Selected on the press, as browsers select their tabs: the switch does not wait for the
      // button to come up. The click still selects for the keyboard's Enter and Space.
      onMouseDown={(event) => {
        if (event.button === 0 && !active && !(event.target as Element).closest(".tab-close")) manager.selectTab(tabId);
      }}
      onClick={() => {
        if (!active) manager.selectTab(tabId);
      }}
      onKeyDown={onKeyDown}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <StateDot state={tab.state} color={tab.color} />
      <span className="tab-name">
        {tab.emoji} {tab.name}
      </span>
      {!active && needsAttention(tab.state) && <CountBadge dot color={attentionColor(tab.state)} />}
      {canClose && (hovered || active) && (
        <span className="tab-close" aria-hidden="true" title="Close terminal (Delete)" onClick={close}>
          ×
        </span>
      )}
    </button>
  );
});
