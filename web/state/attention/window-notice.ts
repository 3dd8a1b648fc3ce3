// A short line a terminal window shows for a moment when it refuses what was asked of it, so
// a refused key press says why instead of doing nothing.
import type { Scheduler, TimerHandle } from "../shared/scheduler";

/** How long the line stays. */
export const WINDOW_NOTICE_MS = 4000;

export class WindowNotice {
  private current: string | null = null;
  private timer: TimerHandle | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly scheduler: Scheduler) {}

  get text(): string | null {
    return this.current;
  }

  /** Shows the line, from now on for the full time even when it already showed. */
  show(text: string): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = this.scheduler.setTimeout(() => {
      this.timer = null;
      this.set(null);
    }, WINDOW_NOTICE_MS);
    this.set(text);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  dispose(): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = null;
    this.listeners.clear();
  }

  private set(text: string | null): void {
    if (text === this.current) return;
    this.current = text;
    for (const listener of [...this.listeners]) listener();
  }
}
