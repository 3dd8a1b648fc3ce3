import { memo, useState } from "react";
import { needsAttention } from "../../state/tab-records";
import { closeButtonClick } from "../bindings/tab-actions";
import { useTabManager, useTabMeta } from "../bindings/use-tabs";
import { CountBadge } from "../shared/count-badge";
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

  return (
    <button
      type="button"
      className={active ? "tab-item active" : "tab-item"}
      style={active ? { background: `color-mix(in srgb, ${adjust(tab.color)} var(--tint-3), transparent)` } : undefined}
      onClick={() => manager.selectTab(tabId)}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <StateDot state={tab.state} color={tab.color} />
      <span className="tab-name">
        {tab.emoji} {tab.name}
      </span>
      {!active && needsAttention(tab.state) && <CountBadge dot color={attentionColor(tab.state)} />}
      {canClose && (hovered || active) && (
        <span className="tab-close" onClick={close}>
          ×
        </span>
      )}
    </button>
  );
});
