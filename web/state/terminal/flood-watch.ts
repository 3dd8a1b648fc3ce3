// Whether any tab is flooded with output: its emulator behind, or more arriving than anyone reads
// as it passes. The views hold their decorative motion meanwhile, since every moving frame is
// paint time the flood needs.
import type { Scheduler, TimerHandle } from "../shared/scheduler";

/** A flood is over once no tab has been seen flooded for this long. */
export const FLOOD_QUIET_MS = 500;

export class FloodWatch {
  private readonly listeners = new Set<(flooding: boolean) => void>();
  private flooding = false;
  private lastFloodAt = 0;
  private check: TimerHandle | null = null;

  constructor(private readonly scheduler: Scheduler) {}

  get active(): boolean {
    return this.flooding;
  }

  /** A tab was found flooded just now. */
  noteFlood(): void {
    this.lastFloodAt = this.scheduler.now();
    if (this.flooding) return;
    this.flooding = true;
    this.emit();
    this.scheduleCheck(FLOOD_QUIET_MS);
  }

  subscribe(listener: (flooding: boolean) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  dispose(): void {
    if (this.check !== null) this.scheduler.clearTimeout(this.check);
    this.check = null;
    this.listeners.clear();
  }

  private scheduleCheck(delayMs: number): void {
    this.check = this.scheduler.setTimeout(() => {
      this.check = null;
      const quietFor = this.scheduler.now() - this.lastFloodAt;
      if (quietFor < FLOOD_QUIET_MS) {
        this.scheduleCheck(FLOOD_QUIET_MS - quietFor);
        return;
      }
      this.flooding = false;
      this.emit();
    }, delayMs);
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener(this.flooding);
  }
}
