import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FLOOD_QUIET_MS, FloodWatch } from "./flood-watch";
import { systemScheduler } from "../shared/scheduler";

describe("FloodWatch", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("turns on at the first emulator behind, stays on while more come, and off after a quiet spell", () => {
    const watch = new FloodWatch(systemScheduler);
    const seen: boolean[] = [];
    watch.subscribe((flooding) => seen.push(flooding));
    watch.noteFlood();
    expect(watch.active).toBe(true);
    for (let step = 0; step < 6; step++) {
      vi.advanceTimersByTime(FLOOD_QUIET_MS / 2);
      watch.noteFlood();
    }
    expect(watch.active).toBe(true);
    vi.advanceTimersByTime(FLOOD_QUIET_MS - 1);
    expect(watch.active).toBe(true);
    vi.advanceTimersByTime(1);
    expect(watch.active).toBe(false);
    expect(seen).toEqual([true, false]);
    watch.noteFlood();
    expect(seen).toEqual([true, false, true]);
    watch.dispose();
  });
});
