// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { FLOOD_QUIET_MS, FloodWatch } from "../../state/terminal/flood-watch";
import { systemScheduler } from "../../state/shared/scheduler";
import { holdMotionDuringFloods } from "./flood-motion";

describe("holdMotionDuringFloods", () => {
  it("marks the document root for as long as a flood lasts, and unmarks it when stopped", () => {
    vi.useFakeTimers();
    const watch = new FloodWatch(systemScheduler);
    const root = document.documentElement;
    const stop = holdMotionDuringFloods(watch);
    expect(root.dataset.flooding).toBe("false");
    watch.noteFlood();
    expect(root.dataset.flooding).toBe("true");
    vi.advanceTimersByTime(FLOOD_QUIET_MS);
    expect(root.dataset.flooding).toBe("false");
    stop();
    expect(root.dataset.flooding).toBeUndefined();
    watch.dispose();
    vi.useRealTimers();
  });
});
