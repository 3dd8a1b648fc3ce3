import { describe, expect, it } from "vitest";
import { ANSI_PALETTE } from "../transcript/text-style";
import { contrastRatio, parseHexColor, toHexColor, withMinimumContrast, type Rgb } from "./contrast";

const rgb = (text: string): Rgb => parseHexColor(text)!;
// The transcript's surface and the live terminal's background, dark and light.
const SURFACES = { "dark transcript": "#16131E", "dark live terminal": "#1C1925", "light transcript": "#FFFFFF", "light live terminal": "#FAF6F2" };

describe("contrastRatio", () => {
  // The readings that made the palette unreadable: blue and bright black on the dark surface,
  // yellow, white, cyan and green on the light one.
  it.each<[string, string, number]>([
    ["#000000", "#ffffff", 21],
    ["#ffffff", "#ffffff", 1],
    ["#0000cc", "#16131E", 1.6],
    ["#555555", "#16131E", 2.5],
    ["#cccc00", "#FFFFFF", 1.7],
    ["#cccccc", "#FFFFFF", 1.6],
    ["#00cccc", "#FFFFFF", 2.0],
    ["#00cc00", "#FFFFFF", 2.2],
    ["#cc0000", "#16131E", 3.1],
  ])("%s on %s is %d:1, whichever is named first", (foreground, background, ratio) => {
    expect(contrastRatio(rgb(foreground), rgb(background))).toBeCloseTo(ratio, 1);
    expect(contrastRatio(rgb(background), rgb(foreground))).toBeCloseTo(ratio, 1);
  });
});

describe("withMinimumContrast", () => {
  const palette = ANSI_PALETTE.slice(0, 16);

  it.each(Object.entries(SURFACES))("brings every colour of the palette to 3:1 on the %s (%s)", (_name, surface) => {
    for (const color of palette) {
      const drawn = withMinimumContrast(rgb(color), rgb(surface), 3);
      expect(contrastRatio(drawn, rgb(surface)), `${color} drawn ${toHexColor(drawn)}`).toBeGreaterThanOrEqual(3);
    }
  });

  // The values pin the live terminal renderer's way of stepping, so both renderers agree.
  it.each<[string, string, string, number, string]>([
    ["a colour that already stands out stays itself", "#cccccc", "#16131E", 3, "#cccccc"],
    ["blue on the dark surface is lightened", "#0000cc", "#16131E", 3, "#5959df"],
    ["yellow on white is darkened", "#cccc00", "#FFFFFF", 3, "#939300"],
    ["off leaves even white on white", "#ffffff", "#FFFFFF", 1, "#ffffff"],
    ["a higher minimum moves further", "#0000cc", "#16131E", 4.5, "#7979e6"],
  ])("%s: %s on %s at %d:1 is drawn %s", (_name, foreground, background, ratio, drawn) => {
    expect(toHexColor(withMinimumContrast(rgb(foreground), rgb(background), ratio))).toBe(drawn);
  });

  it("turns the other way when the first cannot reach the minimum: mid grey on mid grey", () => {
    const background = rgb("#777777");
    const drawn = withMinimumContrast(rgb("#707070"), background, 4.5);
    expect(contrastRatio(drawn, background)).toBeGreaterThanOrEqual(4.5);
  });
});

describe("parseHexColor", () => {
  it.each<[string, Rgb | null]>([
    ["#0000cc", [0, 0, 204]],
    ["#FFF", [255, 255, 255]],
    [" #16131E ", [22, 19, 30]],
    ["var(--bg)", null],
    ["#12345", null],
    ["rgb(1, 2, 3)", null],
  ])("%j gives %j", (text, expected) => {
    expect(parseHexColor(text)).toEqual(expected);
  });
});
