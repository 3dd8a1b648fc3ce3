// "Keep transcripts after quitting", saved in "preferences.json" (on unless the user turned it
// off), and the request to forget every kept transcript. Each window's keeper follows both.
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { appTranscriptFiles } from "../../platform/transcripts";
import { ensureVersion, preferencesStore, saveNow } from "../stores/stores";

export const KEEP_TRANSCRIPTS_KEY = "keepTranscripts";

/** The saved choice; anything but an explicit false keeps them. */
export async function readKeepTranscripts(): Promise<boolean> {
  await ensureVersion(preferencesStore);
  return (await preferencesStore.get(KEEP_TRANSCRIPTS_KEY)) !== false;
}

export class KeepTranscriptsPreference {
  keep = true;
  private readonly listeners = new Set<() => void>();
  private started: Promise<void> | null = null;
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
    listenEvent("pimlet:keep-transcripts-changed", ({ keep, source }) => {
      if (source === this.pageId || typeof keep !== "boolean" || keep === this.keep) return;
      this.keep = keep;
      this.notify();
    });
    const keep = await readKeepTranscripts();
    if (keep !== this.keep) {
      this.keep = keep;
      this.notify();
    }
  }

  /** Turning it off writes nothing more; what is kept stays until the user forgets it. */
  async setKeep(keep: boolean): Promise<void> {
    this.keep = keep;
    this.notify();
    emitToAllWindows("pimlet:keep-transcripts-changed", { keep, source: this.pageId }).catch(() => {});
    try {
      await preferencesStore.set(KEEP_TRANSCRIPTS_KEY, keep);
    } catch {
      return;
    }
    await saveNow(preferencesStore);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/**
 * Forgets every kept transcript: the terminal windows stop keeping what their tabs show now
 * and remove the files once their writes under way are done; this window removes them too,
 * so none is left when no terminal window is open to hear it.
 */
export async function forgetAllTranscripts(files = appTranscriptFiles(), at = Date.now()): Promise<void> {
  await emitToAllWindows("pimlet:transcripts-forgotten", { at });
  await files?.removeAll();
}

/** This page's choice. */
export const keepTranscriptsPreference = new KeepTranscriptsPreference();
