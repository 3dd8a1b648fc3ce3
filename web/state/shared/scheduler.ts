/** Opaque handle of a pending timer. */
export type TimerHandle = unknown;

/**
 * The clock and timers the tab manager runs on. The page uses the system's; the
 * benchmarks drive a virtual clock so that hours of output take seconds.
 */
export interface Scheduler {
  now(): number;
  setTimeout(callback: () => void, delayMs: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  /** Runs the callback before the next paint; schedulers without frames use a zero delay. */
  requestFrame?(callback: () => void): void;
}

export function requestFrame(scheduler: Scheduler, callback: () => void): void {
  if (scheduler.requestFrame) scheduler.requestFrame(callback);
  else scheduler.setTimeout(callback, 0);
}

/** Looks the globals up at each call, so test fake timers installed later still apply. */
export const systemScheduler: Scheduler = {
  now: () => Date.now(),
  setTimeout: (callback, delayMs) => globalThis.setTimeout(callback, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
  requestFrame: (callback) => {
    if (typeof globalThis.requestAnimationFrame === "function") globalThis.requestAnimationFrame(() => callback());
    else globalThis.setTimeout(callback, 0);
  },
};
