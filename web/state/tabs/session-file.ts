// The terminal windows' tabs in "sessions.json", and this window's saves of its own. The main
// window's tabs are under "tabs" with its active tab, the overflow window's under
// "overflowTabs", and tabs past what the two windows may hold under "deferredTabs", waiting
// for a later start.
import type { Scheduler, TimerHandle } from "../shared/scheduler";
import { ensureVersion, saveNow, sessionsStore } from "../stores/stores";
import {
  byOrder,
  joinSessionLists,
  parseSessionRecords,
  placeSessionRecords,
  toSessionRecord,
  type SessionPlacement,
  type SessionRecord,
} from "./session-records";
import { MAX_TABS_PER_WINDOW } from "./tab-caps";
import type { Tab } from "./tab-records";
import type { WindowId } from "./window-handover";

const DEFERRED_TABS_KEY = "deferredTabs";
export const SESSION_SAVE_DELAY_MS = 500;

/** What a window saves: its tabs in order, and (the main window's) active tab. */
export interface SavedWindow {
  readonly windowId: WindowId;
  readonly tabs: readonly Tab[];
  readonly activeTabId: string | null;
}

export class SessionFile {
  private timer: TimerHandle | null = null;
  /** The write under way, so a close can wait for it. */
  private write: Promise<void> = Promise.resolve();

  constructor(
    private readonly scheduler: Scheduler,
    private readonly saved: () => SavedWindow,
  ) {}

  /** Saves the window's tabs 500 ms after the last of a burst of changes. */
  persist(): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = this.scheduler.setTimeout(() => {
      this.timer = null;
      void this.saveNow();
    }, SESSION_SAVE_DELAY_MS);
  }

  /**
   * Writes the window's tabs at once, in place of a pending debounced save, after any write
   * already under way, so the last change is the one that stays.
   */
  saveNow(): Promise<void> {
    this.cancel();
    this.write = this.write.then(() => writeWindow(this.saved()));
    return this.write;
  }

  /** Settles once a pending or running save has reached the file; a close waits for it. */
  async flush(): Promise<void> {
    if (this.timer !== null) await this.saveNow();
    else await this.write;
  }

  /** Drops a pending save; for teardown. */
  cancel(): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = null;
  }
}

async function writeWindow({ windowId, tabs, activeTabId }: SavedWindow): Promise<void> {
  const records = tabs.map(toSessionRecord);
  try {
    if (windowId === "main") {
      await sessionsStore.set("tabs", records);
      await sessionsStore.set("activeTabId", activeTabId);
    } else {
      await sessionsStore.set("overflowTabs", records);
    }
  } catch (error) {
    console.warn("Session persist failed", error);
    return;
  }
  await saveNow(sessionsStore);
}

/**
 * Where the saved tabs go as the main window starts, and the active tab it saved. While the
 * overflow window lives, "overflowTabs" is its own record of what it holds; otherwise those
 * tabs come back too: here while there is room, and the rest over there.
 */
export async function placeSavedTabs(overflowOpen: boolean): Promise<{ placement: SessionPlacement; activeTabId: unknown }> {
  await ensureVersion(sessionsStore);
  const own = byOrder(parseSessionRecords(await sessionsStore.get("tabs")));
  const activeTabId = await sessionsStore.get("activeTabId");
  const handedBack = overflowOpen ? [] : byOrder(parseSessionRecords(await sessionsStore.get("overflowTabs")));
  const deferred = parseSessionRecords(await sessionsStore.get(DEFERRED_TABS_KEY));
  return { placement: placeSessionRecords(joinSessionLists(own, handedBack, deferred), overflowOpen), activeTabId };
}

/** Hands the overflow window its tabs (unless it is open and keeps its own) and keeps the rest for later. */
export async function setAsidePlacedTabs(placement: SessionPlacement, overflowOpen: boolean): Promise<void> {
  if (!overflowOpen) await sessionsStore.set("overflowTabs", placement.overflow);
  await sessionsStore.set(DEFERRED_TABS_KEY, placement.deferred);
}

/**
 * The tabs handed to the overflow window, in stored order. A list longer than a window may hold
 * (written by an older version, or by hand) has the rest wait with the deferred tabs, since this
 * window's saves rewrite "overflowTabs".
 */
export async function handedOverTabs(): Promise<SessionRecord[]> {
  await ensureVersion(sessionsStore);
  const handedOver = parseSessionRecords(await sessionsStore.get("overflowTabs"));
  const surplus = handedOver.slice(MAX_TABS_PER_WINDOW);
  if (surplus.length > 0) {
    const deferred = parseSessionRecords(await sessionsStore.get(DEFERRED_TABS_KEY));
    await sessionsStore.set(DEFERRED_TABS_KEY, joinSessionLists(surplus, deferred));
  }
  return handedOver.slice(0, MAX_TABS_PER_WINDOW);
}
