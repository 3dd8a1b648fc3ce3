import type { CSSProperties } from "react";
import { isBusy, type TabState } from "../../state/tabs/tab-records";
import { useThemeColor } from "./theme-color";

function modifierFor(state: TabState): string {
  if (isBusy(state)) return " state-dot--working";
  if (state === "waiting" || state === "waitingForPermission") return " state-dot--waiting";
  if (state === "done") return " state-dot--done";
  return "";
}

function fillFor(state: TabState, tabColor: string): string {
  if (state === "waiting" || state === "waitingForPermission") return "var(--caution)";
  if (state === "error") return "var(--error)";
  return tabColor;
}

/** A small round light showing a tab's state in its colour. */
export function StateDot({ state, color, size = 7 }: { state: TabState; color: string; size?: number }) {
  const adjust = useThemeColor();
  const fill = fillFor(state, adjust(color));
  const style = { "--dot-color": fill, background: fill, width: size, height: size } as CSSProperties;
  return (
    <span className={`state-dot${modifierFor(state)}`} style={style}>
      {state === "done" && <span className="state-dot__check">✓</span>}
    </span>
  );
}
