import type { TabState } from "../../state/tabs/tab-records";

/** Colour of the marker an inactive tab shows while it needs attention. */
export function attentionColor(state: TabState): string {
  if (state === "error") return "var(--error)";
  if (state === "done") return "var(--success)";
  return "var(--caution)";
}
