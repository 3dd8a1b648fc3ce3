import { describe, expect, it } from "vitest";
import { renderAnsi } from "./ansi-renderer";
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

/** Each styled run's colour and background as drawn, the surface's where it sets none. */
function drawnRuns(markup: string, surface: ContrastSurface): { text: string; ratio: number }[] {
  return [...markup.matchAll(/<span style="([^"]*)">([^<]*)<\/span>/g)].map(([, style, text]) => {
    const value = (property: string) => style!.split(";").find((part) => part.startsWith(property + ":"))?.slice(property.length + 1);
    const color = value("color");
    const background = value("background");
    const fg = color ? (parseHexColor(color) ?? surface.tokens.get(color)!) : surface.foreground;
    const bg = background ? (parseHexColor(background) ?? surface.tokens.get(background)!) : surface.background;
    return { text: text!, ratio: contrastRatio(fg, bg) };
  });
}

describe("MarkupContrast.apply", () => {
  // `ls --color` draws directories in bold blue, which nearly vanished on the dark surface.
  it.each<[string, string, number]>([
    ["a bold blue directory name", "\x1b[01;34mprojects\x1b[0m", 3],
    ["bright black", "\x1b[90mcomment\x1b[0m", 3],
    ["blue on its own background colour", "\x1b[34;44mboxed\x1b[0m", 3],
    ["the default colour on a light background", "\x1b[47mlight\x1b[0m", 3],
    ["inverse blue: the page's background on blue", "\x1b[7;34minverse\x1b[0m", 3],
    ["dim blue needs half as much", "\x1b[2;34mdim\x1b[0m", 1.5],
    ["true colour", "\x1b[38;2;20;20;40mnavy\x1b[0m", 3],
  ])("%s reaches the minimum", (_name, output, minimum) => {
    const surface = darkSurface();
    const runs = drawnRuns(new MarkupContrast(surface).apply(renderAnsi(output)), surface);
    expect(runs).toHaveLength(1);
    expect(runs[0]!.ratio).toBeGreaterThanOrEqual(minimum);
  });

  it("keeps everything else of a run's style, and runs that stand out as they are", () => {
    const markup = renderAnsi("\x1b[1;4;34mlink\x1b[0m plain \x1b[31mred\x1b[0m");
    const drawn = new MarkupContrast(darkSurface()).apply(markup);
    expect(drawn).toBe(
      '<span style="color:#5959df;font-weight:bold;text-decoration:underline">link</span> plain <span style="color:#cc0000">red</span>',
    );
  });

  it("changes nothing when turned off", () => {
    const markup = renderAnsi("\x1b[34mblue\x1b[0m on \x1b[90mgrey\x1b[0m");
    expect(new MarkupContrast(darkSurface(1)).apply(markup)).toBe(markup);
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
