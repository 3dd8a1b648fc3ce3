// The minimum contrast at which terminal colours are drawn, saved in "preferences.json". Every
// window draws terminal colours, so a choice made in one (the settings window) is shown by all.
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { DEFAULT_MINIMUM_CONTRAST, NO_MINIMUM_CONTRAST } from "./contrast";
import { ensureVersion, preferencesStore, saveNow } from "../stores/stores";

export const MINIMUM_CONTRAST_KEY = "minimumContrast";

/** The choices offered: off, then the ratios terminals with such a setting commonly offer. */
export const MINIMUM_CONTRAST_CHOICES: readonly number[] = [NO_MINIMUM_CONTRAST, 3, 4.5, 7];

function isChoice(value: unknown): value is number {
  return typeof value === "number" && MINIMUM_CONTRAST_CHOICES.includes(value);
}

export class ContrastPreference {
  ratio = DEFAULT_MINIMUM_CONTRAST;
  private readonly listeners = new Set<() => void>();
  private started: Promise<void> | null = null;
  /** Tells this page's broadcasts apart from other windows'. */
  private readonly pageId = crypto.randomUUID();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Reads the saved choice once per page and follows the other windows' choices from then on. */
  init(): Promise<void> {
    this.started ??= this.start();
    return this.started;
  }

  private async start(): Promise<void> {
    listenEvent("pimlet:minimum-contrast-changed", ({ ratio, source }) => {
      if (source === this.pageId || !isChoice(ratio) || ratio === this.ratio) return;
      this.ratio = ratio;
      this.notify();
    });
    await ensureVersion(preferencesStore);
    const stored = await preferencesStore.get(MINIMUM_CONTRAST_KEY);
    if (isChoice(stored) && stored !== this.ratio) {
      this.ratio = stored;
      this.notify();
    }
  }

  /** Chooses here, saves at once (the settings window may close right after) and tells the other windows. */
  async setRatio(ratio: number): Promise<void> {
    if (!isChoice(ratio)) return;
    this.ratio = ratio;
    this.notify();
    emitToAllWindows("pimlet:minimum-contrast-changed", { ratio, source: this.pageId }).catch(() => {
      // The other windows draw the saved choice when they next start.
    });
    try {
      await preferencesStore.set(MINIMUM_CONTRAST_KEY, ratio);
    } catch {
      return; // this window draws the choice still; the next change writes again
    }
    await saveNow(preferencesStore);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** This page's choice. */
export const contrastPreference = new ContrastPreference();
