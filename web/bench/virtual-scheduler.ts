import type { Scheduler, TimerHandle } from "../state/shared/scheduler";

interface VirtualTimer {
  due: number;
  sequence: number;
  callback: () => void;
}

/** A clock that moves only when told to, running due timers in order as it passes them. */
export class VirtualScheduler implements Scheduler {
  private time = 0;
  private sequence = 0;
  private readonly timers = new Set<VirtualTimer>();

  now(): number {
    return this.time;
  }

  setTimeout(callback: () => void, delayMs: number): TimerHandle {
    const timer = { due: this.time + delayMs, sequence: this.sequence++, callback };
    this.timers.add(timer);
    return timer;
  }

  clearTimeout(handle: TimerHandle): void {
    this.timers.delete(handle as VirtualTimer);
  }

  advanceBy(delayMs: number): void {
    const target = this.time + delayMs;
    for (let next = this.nextDue(target); next; next = this.nextDue(target)) {
      this.timers.delete(next);
      this.time = next.due;
      next.callback();
    }
    this.time = target;
  }

  private nextDue(limit: number): VirtualTimer | null {
    let earliest: VirtualTimer | null = null;
    for (const timer of this.timers) {
      if (timer.due > limit) continue;
      if (!earliest || timer.due < earliest.due || (timer.due === earliest.due && timer.sequence < earliest.sequence)) {
        earliest = timer;
      }
    }
    return earliest;
  }
}
