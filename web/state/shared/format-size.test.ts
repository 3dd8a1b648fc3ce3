import { describe, expect, it } from "vitest";
import { formatSize, formatSizeInKib } from "./format-size";

describe("formatSize", () => {
  it.each([
    [0, "0B"],
    [512, "512B"],
    [1023, "1023B"],
    [1024, "1.0K"],
    [1536, "1.5K"],
    [1075, "1.0K"],
    [1126, "1.1K"],
    [10239, "10.0K"],
    [10240, "10K"],
    [10751, "10K"],
    [10752, "11K"],
    [1048575, "1024K"],
    [1048576, "1.0M"],
    [1572864, "1.5M"],
    [5 * 1048576 + 52429, "5.1M"],
  ])("writes %d bytes as %s", (bytes, label) => {
    expect(formatSize(bytes)).toBe(label);
  });

  it("has no megabyte step for terminal captures", () => {
    expect(formatSizeInKib(2 * 1048576)).toBe("2048K");
    expect(formatSizeInKib(900)).toBe("900B");
    expect(formatSizeInKib(1536)).toBe("1.5K");
  });
});
