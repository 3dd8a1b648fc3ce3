import { describe, expect, it } from "vitest";
import { contrastRatio, parseHexColor, type Rgb } from "../theme/contrast";
import { MarkupContrast, type ContrastSurface } from "./markup-contrast";

const rgb = (text: string): Rgb => parseHexColor(text)!;
const darkSurface = (ratio = 3): ContrastSurface => ({
  ratio,
  background: rgb("#16131E"),
  foreground: rgb("#B8B0C8"),
  tokens: new Map([
    ["var(--bg)", rgb("#1C1925")],
    ["var(--text-primary)", rgb("#E8E4F0")],
  ]),
});

/** A style's colour against its background as drawn, the surface's where it sets none. */
function drawnRatio(style: string, surface: ContrastSurface): number {
  const value = (property: string) => style.split(";").find((part) => part.startsWith(property + ":"))?.slice(property.length + 1);
  const color = value("color");
  const background = value("background");
  const fg = color ? (parseHexColor(color) ?? surface.tokens.get(color)!) : surface.foreground;
  const bg = background ? (parseHexColor(background) ?? surface.tokens.get(background)!) : surface.background;
  return contrastRatio(fg, bg);
}

describe("MarkupContrast.styleOf", () => {
  // `ls --color` draws directories in bold blue, which nearly vanished on the dark surface.
  it.each<[string, string, number]>([
    ["a bold blue directory name", "color:#0000cc;font-weight:bold", 3],
    ["bright black", "color:#555555", 3],
    ["blue on its own background colour", "color:#0000cc;background:#0000cc", 3],
    ["the default colour on a light background", "background:#cccccc", 3],
    ["inverse blue: the page's background on blue", "color:var(--bg);background:#0000cc", 3],
    ["dim blue needs half as much", "color:#0000cc;opacity:0.6", 1.5],
    ["true colour", "color:#141428", 3],
  ])("%s reaches the minimum", (_name, style, minimum) => {
    const surface = darkSurface();
    expect(drawnRatio(new MarkupContrast(surface).styleOf(style), surface)).toBeGreaterThanOrEqual(minimum);
  });

  it("keeps everything else of a run's style, and styles that stand out as they are", () => {
    const contrast = new MarkupContrast(darkSurface());
    expect(contrast.styleOf("color:#0000cc;font-weight:bold;text-decoration:underline")).toBe(
      "color:#5959df;font-weight:bold;text-decoration:underline",
    );
    expect(contrast.styleOf("color:#cc0000")).toBe("color:#cc0000");
    expect(contrast.styleOf("")).toBe("");
  });

  it("changes nothing when turned off", () => {
    expect(new MarkupContrast(darkSurface(1)).styleOf("color:#0000cc")).toBe("color:#0000cc");
  });

  it("is keyed by all that changes the drawing", () => {
    const keys = new Set([
      new MarkupContrast(darkSurface()).key,
      new MarkupContrast(darkSurface()).key,
      new MarkupContrast(darkSurface(4.5)).key,
      new MarkupContrast({ ...darkSurface(), background: rgb("#FFFFFF") }).key,
    ]);
    expect(keys.size).toBe(3);
  });
});
