import type { TabState } from "../../state/tabs/tab-records";

export interface ReplyChip {
  label: string;
  icon: string | null;
  tint: string;
  /** What the chip sends to the tab. */
  text: string;
}

const YES_NO: readonly ReplyChip[] = [
  { label: "Yes", icon: null, tint: "var(--success)", text: "y" },
  { label: "No", icon: null, tint: "var(--error)", text: "n" },
];

const RETRY: readonly ReplyChip[] = [{ label: "Retry", icon: "🔄", tint: "var(--caution)", text: "!!" }];

const REPLY_CHIPS_BY_STATE: Partial<Record<TabState, readonly ReplyChip[]>> = {
  waiting: YES_NO,
  waitingForPermission: YES_NO,
  error: RETRY,
};

/** The one-click answers that fit what the tab is waiting for. */
export function replyChipsFor(state: TabState): readonly ReplyChip[] {
  return REPLY_CHIPS_BY_STATE[state] ?? [];
}
