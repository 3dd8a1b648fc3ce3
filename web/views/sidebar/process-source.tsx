import type { CSSProperties } from "react";
import { useTabManager, useTabMeta } from "../bindings/use-tabs";
import { StateDot } from "../shared/state-dot";
import { useThemeColor } from "../shared/theme-color";

/** The tab whose shell runs the process, as a pill that selects it. */
export function ProcessSource({ tabId }: { tabId: string }) {
  const manager = useTabManager();
  const tab = useTabMeta(tabId);
  const adjust = useThemeColor();
  if (!tab) return null;
  return (
    <button
      type="button"
      className="sb-process-source"
      style={{ "--card-color": adjust(tab.color) } as CSSProperties}
      onClick={() => manager.selectTab(tab.id)}
    >
      <StateDot state={tab.state} color={tab.color} size={6} />
      {tab.name}
    </button>
  );
}
