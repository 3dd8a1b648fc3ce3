// Desktop notifications for the tabs that need the user while the user looks elsewhere: one per
// tab each time it enters a state that needs attention, or a program signals it anew. A flood of
// signals gives one notification; the next waits until the tab's state changes or the user has
// seen the tab. Seeing it (its window focused with it selected) takes its notification away.
import type { TabNotice } from "../../platform/commands";
import { needsAttention, type Tab, type TabState } from "../tabs/tab-records";

export interface NoticeSink {
  show(notice: TabNotice): Promise<void>;
  withdraw(tabId: string): Promise<void>;
}

/** What the rule looks at, each time anything about the window's tabs changed. */
export interface AttentionView {
  tabs: readonly Tab[];
  activeTabId: string | null;
  /** Whether the window has the keyboard focus. */
  focused: boolean;
}

interface Watched {
  state: TabState;
  attentionSeq: number;
  /** A notification went out since the tab last changed state or was seen. */
  notified: boolean;
  /** Its notification may still be showing. */
  shown: boolean;
}

/** The line a notification shows under the tab's name. */
export function noticeBody(tab: Tab): string {
  const text = tab.attentionText?.trim();
  if (text) return text;
  switch (tab.state) {
    case "waiting":
      return "Waiting for input";
    case "waitingForPermission":
      return "Needs permission";
    case "error":
      return tab.exitCode === null ? "Error" : `Error (exit ${tab.exitCode})`;
    case "done":
      return "Completed";
    default:
      return "Wants your attention";
  }
}

export class AttentionNotices {
  private readonly watched = new Map<string, Watched>();

  /** `window` is the label of the window whose tabs these are. */
  constructor(
    private readonly window: string,
    private readonly sink: NoticeSink,
  ) {}

  update(view: AttentionView): void {
    const present = new Set<string>();
    for (const tab of view.tabs) {
      present.add(tab.id);
      this.follow(tab, view.focused && tab.id === view.activeTabId);
    }
    for (const [tabId, watched] of this.watched) {
      if (present.has(tabId)) continue;
      this.watched.delete(tabId);
      if (watched.shown) this.withdraw(tabId);
    }
  }

  private follow(tab: Tab, inFront: boolean): void {
    const attentionSeq = tab.attentionSeq ?? 0;
    const watched = this.watched.get(tab.id);
    if (!watched) {
      // A tab is first seen as it opens or comes back, before it has asked for anything.
      this.watched.set(tab.id, { state: tab.state, attentionSeq, notified: false, shown: false });
      return;
    }
    const stateChanged = tab.state !== watched.state;
    const asks = (stateChanged && needsAttention(tab.state)) || attentionSeq > watched.attentionSeq;
    watched.state = tab.state;
    watched.attentionSeq = attentionSeq;
    if (stateChanged) watched.notified = false;
    if (inFront) {
      watched.notified = false;
      if (watched.shown) {
        watched.shown = false;
        this.withdraw(tab.id);
      }
      return;
    }
    if (!asks || watched.notified) return;
    watched.notified = true;
    watched.shown = true;
    this.sink
      .show({ window: this.window, tab: tab.id, title: tab.name, body: noticeBody(tab) })
      .catch((error: unknown) => console.warn("Desktop notification failed", error));
  }

  private withdraw(tabId: string): void {
    this.sink.withdraw(tabId).catch((error: unknown) => console.warn("Withdrawing a desktop notification failed", error));
  }
}
