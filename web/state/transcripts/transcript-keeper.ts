// Keeps each tab's transcript in a file of its own, so a quit or a restart of the machine
// brings it back: a second after the tab's content last changed (and at least every few
// seconds while it never stops changing), at a window's close and at quit. Building the text
// is cheap (each row's piece is made once); the write happens on the native side's writer
// thread. Closing a tab forgets its file.
import { listenEvent } from "../../platform/events";
import type { TranscriptFiles } from "../../platform/transcripts";
import type { Scheduler, TimerHandle } from "../shared/scheduler";
import { systemMessage, type Tab } from "../tabs/tab-records";
import { keptTranscriptText, makeRowPieces } from "./kept-transcript";
import { readKeptTranscript, type KeptTranscript } from "./kept-transcript-read";
import { readKeepTranscripts } from "./keep-transcripts-preference";

/** A tab is kept this long after its last change... */
export const QUIET_MS = 1000;
/** ...or this long after its first unkept change, when it never goes quiet. */
export const LONGEST_WAIT_MS = 5000;
/** The page's time a save takes at most before it lets a frame be drawn. */
const SLICE_MS = 4;

function nextTask(): Promise<void> {
  return new Promise((resolve) => globalThis.setTimeout(resolve, 0));
}

export interface KeeperOptions {
  /** Null where the page cannot reach the files: nothing is kept or restored. */
  files: TranscriptFiles | null;
  tabs: () => readonly Tab[];
  scheduler: Scheduler;
  /** Whether to keep transcripts; the saved preference when not given. */
  keep?: () => Promise<boolean>;
}

interface Unkept {
  firstChange: number;
  lastChange: number;
  timer: TimerHandle;
}

/** "Restored · 12 Mar 2025, 14:03": the divider above a restored transcript, in the user's locale. */
export function restoredDividerText(savedAt: number): string {
  const when = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" }).format(new Date(savedAt));
  return "Restored · " + when;
}

export class TranscriptKeeper {
  // Kept until the preference says otherwise: it is read long before the first quiet second ends.
  private keep = true;
  private started: Promise<void> | null = null;
  /** What the tabs showed up to this time is kept no more (the user forgot it). */
  private forgottenAt = -Infinity;
  private readonly unkept = new Map<string, Unkept>();
  /** Tabs whose next change is the showing of what their file holds. */
  private readonly alreadyKept = new Set<string>();
  /** Each tab's writes, one after the other, so the last one made is the one that stays. */
  private readonly writes = new Map<string, Promise<void>>();
  private readonly unlisteners: Array<() => void> = [];
  private readonly files: TranscriptFiles | null;
  private readonly scheduler: Scheduler;

  constructor(private readonly options: KeeperOptions) {
    this.files = options.files;
    this.scheduler = options.scheduler;
  }

  /** Reads the preference and follows its changes; once per keeper. */
  start(): Promise<void> {
    this.started ??= this.begin();
    return this.started;
  }

  private async begin(): Promise<void> {
    if (this.files === null) return;
    this.unlisteners.push(
      listenEvent("pimlet:keep-transcripts-changed", ({ keep }) => this.setKeep(keep)),
      listenEvent("pimlet:transcripts-forgotten", ({ at }) => void this.forgetAll(at)),
    );
    try {
      this.setKeep(await (this.options.keep ?? readKeepTranscripts)());
    } catch (error) {
      console.warn("Reading whether to keep transcripts failed", error);
    }
  }

  get keeping(): boolean {
    return this.keep && this.files !== null;
  }

  /** While off, nothing is written; what is kept stays until the user forgets it. */
  setKeep(keep: boolean): void {
    if (keep === this.keep) return;
    this.keep = keep;
    if (!keep) {
      for (const entry of this.unkept.values()) this.scheduler.clearTimeout(entry.timer);
      this.unkept.clear();
      return;
    }
    for (const tab of this.options.tabs()) this.noteChange(tab.id);
  }

  /** The tab's kept transcript, or null: none kept, not keeping, or what was kept did not read. */
  async load(tabId: string): Promise<KeptTranscript | null> {
    await this.start();
    if (!this.keeping) return null;
    try {
      const text = await this.files!.load(tabId);
      return text === null ? null : readKeptTranscript(text);
    } catch (error) {
      console.warn("Reading the kept transcript of " + tabId + " failed", error);
      return null;
    }
  }

  /**
   * Shows a kept transcript above a divider, before what the tab's new shell shows; answers
   * whether it did. The change this makes is not one to write again: the file holds it already.
   */
  showKept(tab: Tab, kept: KeptTranscript | null): boolean {
    if (kept === null || kept.messages.length === 0) return false;
    const divider = systemMessage(restoredDividerText(kept.savedAt), this.scheduler.now());
    divider.restoredAt = kept.savedAt;
    tab.messages = [...kept.messages, divider, ...tab.messages];
    this.alreadyKept.add(tab.id);
    return true;
  }

  /** The tab's content changed: it is kept once it has been quiet a moment. Costs no more than a look-up. */
  noteChange(tabId: string): void {
    if (this.started === null) void this.start();
    if (!this.keeping || this.alreadyKept.delete(tabId)) return;
    const now = this.scheduler.now();
    const entry = this.unkept.get(tabId);
    if (entry) {
      entry.lastChange = now;
      return;
    }
    this.unkept.set(tabId, { firstChange: now, lastChange: now, timer: this.scheduler.setTimeout(() => this.due(tabId), QUIET_MS) });
  }

  private due(tabId: string): void {
    const entry = this.unkept.get(tabId);
    if (!entry) return;
    const now = this.scheduler.now();
    const at = Math.min(entry.lastChange + QUIET_MS, entry.firstChange + LONGEST_WAIT_MS);
    if (now < at) {
      entry.timer = this.scheduler.setTimeout(() => this.due(tabId), at - now);
      return;
    }
    this.unkept.delete(tabId);
    void this.keepTab(tabId);
  }

  /**
   * Writes the tab's transcript now, after its writes under way; one with nothing but notices
   * (a new tab, or one the user cleared) keeps no file. Failures are logged.
   */
  private keepTab(tabId: string): Promise<void> {
    const files = this.files;
    if (files === null) return Promise.resolve();
    return this.chain(tabId, async () => {
      const messages = () => this.options.tabs().find((candidate) => candidate.id === tabId)?.messages.filter((message) => message.timestamp > this.forgottenAt);
      // Made over several tasks when there are many rows, so no frame waits for them all.
      for (let current = messages(); current && !makeRowPieces(current, SLICE_MS); current = messages()) await nextTask();
      const kept = messages();
      if (!kept || !this.keeping) return;
      const text = kept.some((message) => message.kind !== "system") ? keptTranscriptText(kept, this.scheduler.now()) : null;
      await (text === null ? files.remove(tabId) : files.save(tabId, text)).catch((error: unknown) => {
        console.warn("Persistence save failed", error);
      });
    });
  }

  private chain(tabId: string, write: () => Promise<void>): Promise<void> {
    const next = (this.writes.get(tabId) ?? Promise.resolve()).then(write);
    this.writes.set(tabId, next);
    void next.finally(() => {
      if (this.writes.get(tabId) === next) this.writes.delete(tabId);
    });
    return next;
  }

  /** The tab was closed: its file goes, after any write of it under way. */
  forget(tabId: string): Promise<void> {
    const entry = this.unkept.get(tabId);
    if (entry) this.scheduler.clearTimeout(entry.timer);
    this.unkept.delete(tabId);
    const files = this.files;
    if (files === null) return Promise.resolve();
    return this.chain(tabId, () =>
      files.remove(tabId).catch((error: unknown) => {
        console.warn("Removing the kept transcript of " + tabId + " failed", error);
      }),
    );
  }

  /** Keeps every changed tab now and settles once every write has reached the native side. */
  async flush(): Promise<void> {
    const changed = [...this.unkept.keys()];
    for (const tabId of changed) this.scheduler.clearTimeout(this.unkept.get(tabId)!.timer);
    this.unkept.clear();
    for (const tabId of changed) void this.keepTab(tabId);
    await Promise.all(this.writes.values());
  }

  /** What the tabs show up to `at` is kept no more, and the files go once the writes under way are done. */
  async forgetAll(at: number): Promise<void> {
    this.forgottenAt = Math.max(this.forgottenAt, at);
    for (const entry of this.unkept.values()) this.scheduler.clearTimeout(entry.timer);
    this.unkept.clear();
    await Promise.all(this.writes.values());
    await this.files?.removeAll().catch((error: unknown) => console.warn("Forgetting the kept transcripts failed", error));
  }

  dispose(): void {
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
    for (const entry of this.unkept.values()) this.scheduler.clearTimeout(entry.timer);
    this.unkept.clear();
  }
}
