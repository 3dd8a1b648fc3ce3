// "Keep transcripts after quitting", saved in "preferences.json" (on unless the user turned it
// off), and the request to forget every kept transcript. Each window's keeper follows both.
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { appTranscriptFiles } from "../../platform/transcripts";
import { ensureVersion, preferencesStore } from "../stores/stores";
import { SharedPreference } from "../stores/shared-preference";

export const KEEP_TRANSCRIPTS_KEY = "keepTranscripts";

/** Anything but an explicit false keeps them. */
function keepsFrom(stored: unknown): boolean {
  return stored !== false;
}

/** The saved choice. */
export async function readKeepTranscripts(): Promise<boolean> {
  await ensureVersion(preferencesStore);
  return keepsFrom(await preferencesStore.get(KEEP_TRANSCRIPTS_KEY));
}

export class KeepTranscriptsPreference extends SharedPreference<boolean> {
  constructor() {
    super(KEEP_TRANSCRIPTS_KEY, true);
  }

  get keep(): boolean {
    return this.value;
  }

  /** Turning it off writes nothing more; what is kept stays until the user forgets it. */
  setKeep(keep: boolean): Promise<void> {
    return this.choose(keep);
  }

  protected accepts(value: unknown): value is boolean {
    return typeof value === "boolean";
  }

  protected override fromStore(stored: unknown): boolean {
    return keepsFrom(stored);
  }

  protected listen(heard: (value: unknown, source: string) => void): void {
    listenEvent("pimlet:keep-transcripts-changed", ({ keep, source }) => heard(keep, source));
  }

  protected broadcast(keep: boolean, source: string): Promise<void> {
    return emitToAllWindows("pimlet:keep-transcripts-changed", { keep, source });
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
