import { describe, expect, it } from "vitest";
import { INPUT_FIRST_MAX_MS, InputFirst } from "./input-first";
import type { Scheduler } from "../shared/scheduler";

/** Timers and frames that run only when the test says so. */
function manualClock() {
  let now = 0;
  let timers: { at: number; run: () => void }[] = [];
  let frames: (() => void)[] = [];
  const scheduler: Scheduler = {
    now: () => now,
    setTimeout: (run, delayMs) => {
      const timer = { at: now + delayMs, run };
      timers.push(timer);
      return timer;
    },
    clearTimeout: (handle) => {
      timers = timers.filter((timer) => timer !== handle);
    },
    requestFrame: (run) => frames.push(run),
  };
  return {
    scheduler,
    frame() {
      const due = frames;
      frames = [];
      for (const run of due) run();
    },
    advance(ms: number) {
      now += ms;
      const due = timers.filter((timer) => timer.at <= now);
      timers = timers.filter((timer) => timer.at > now);
      for (const timer of due) timer.run();
    },
  };
}

describe("InputFirst", () => {
  it("holds from an input until the second frame after it, then lets the waiting output go once", () => {
    const clock = manualClock();
    const input = new InputFirst(clock.scheduler);
    const resumed: string[] = [];
    input.whenReleased(() => resumed.push("before any input"));
    expect(resumed).toEqual(["before any input"]);

    input.noteInput();
    expect(input.holding).toBe(true);
    input.whenReleased(() => resumed.push("output"));
    clock.frame();
    expect(input.holding).toBe(true);
    clock.frame();
    expect(input.holding).toBe(false);
    clock.advance(INPUT_FIRST_MAX_MS);
    expect(resumed).toEqual(["before any input", "output"]);
  });

  it("lets go after its longest hold when no frame comes", () => {
    const clock = manualClock();
    const input = new InputFirst(clock.scheduler);
    input.noteInput();
    clock.advance(INPUT_FIRST_MAX_MS - 1);
    expect(input.holding).toBe(true);
    clock.advance(1);
    expect(input.holding).toBe(false);
  });

  it("holds on for a later input until that input's own frames", () => {
    const clock = manualClock();
    const input = new InputFirst(clock.scheduler);
    input.noteInput();
    clock.frame();
    input.noteInput();
    clock.frame();
    expect(input.holding).toBe(true);
    clock.frame();
    expect(input.holding).toBe(false);
  });

  it("takes key and pointer presses on the window as input, and lets go when it stops watching", () => {
    const clock = manualClock();
    const input = new InputFirst(clock.scheduler);
    const target = new EventTarget();
    const stop = input.watch(target as unknown as Window);
    for (const event of ["keydown", "pointerdown", "pointerup"]) {
      target.dispatchEvent(new Event(event));
      expect(input.holding, event).toBe(true);
      clock.frame();
      clock.frame();
      expect(input.holding).toBe(false);
    }
    target.dispatchEvent(new Event("keydown"));
    stop();
    expect(input.holding).toBe(false);
    target.dispatchEvent(new Event("keydown"));
    expect(input.holding).toBe(false);
  });
});
