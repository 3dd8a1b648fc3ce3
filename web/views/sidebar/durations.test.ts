import { describe, expect, it } from "vitest";
import { formatAge, formatDuration } from "./durations";

describe("formatDuration", () => {
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m"],
    [3599, "59m"],
    [3600, "1h"],
    [86399, "23h"],
    [86400, "1d"],
    [90000, "1d"],
    [42.7, "42s"],
  ])("shows %s seconds as %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("formatAge", () => {
  const now = Date.UTC(2026, 0, 15, 12, 0, 0);
  const secondsAgo = (seconds: number) => Math.floor(now / 1000) - seconds;

  it.each([
    ["30 seconds old", secondsAgo(30), "now"],
    ["59 seconds old", secondsAgo(59), "now"],
    ["a minute old", secondsAgo(60), "1m"],
    ["two hours old", secondsAgo(7200), "2h"],
    ["three days old", secondsAgo(3 * 86400 + 5), "3d"],
    ["from a clock running ahead", secondsAgo(-120), "now"],
  ])("shows an entry %s as %s", (_label, timestamp, text) => {
    expect(formatAge(timestamp, now)).toBe(text);
  });

  it("shows no age for an entry whose history line recorded no time", () => {
    expect(formatAge(0, now)).toBeNull();
  });
});
