// A choice saved in "preferences.json" that every window follows: read once per page, told to
// the other windows when it is made in one, and saved at once (a settings window may close
// right after the choice).
import { ensureVersion, preferencesStore, saveNow } from "./stores";

export abstract class SharedPreference<T> {
  protected value: T;
  private readonly listeners = new Set<() => void>();
  private started: Promise<void> | null = null;
  /** Tells this page's broadcasts apart from other windows'. */
  private readonly pageId = crypto.randomUUID();

  constructor(
    private readonly key: string,
    initial: T,
  ) {
    this.value = initial;
  }

  /** Whether a value from another window is one this preference takes. */
  protected abstract accepts(value: unknown): value is T;
  /** Hears the other windows' choices. */
  protected abstract listen(heard: (value: unknown, source: string) => void): void;
  /** Tells the other windows of this one's choice. */
  protected abstract broadcast(value: T, source: string): Promise<void>;

  /** The choice a stored value stands for; undefined keeps the one held. */
  protected fromStore(stored: unknown): T | undefined {
    return this.accepts(stored) ? stored : undefined;
  }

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
    this.listen((value, source) => {
      if (source === this.pageId || !this.accepts(value) || value === this.value) return;
      this.value = value;
      this.notify();
    });
    await ensureVersion(preferencesStore);
    const stored = this.fromStore(await preferencesStore.get(this.key));
    if (stored !== undefined && stored !== this.value) {
      this.value = stored;
      this.notify();
    }
  }

  /** Chooses here, tells the other windows and saves at once. */
  protected async choose(value: T): Promise<void> {
    this.value = value;
    this.notify();
    this.broadcast(value, this.pageId).catch(() => {
      // The other windows take the saved choice when they next start.
    });
    try {
      await preferencesStore.set(this.key, value);
    } catch {
      return; // this window keeps the choice still; the next change writes again
    }
    await saveNow(preferencesStore);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
