// Readability of the theme tokens, computed from the style sheet itself: every text colour
// against every surface text is drawn on, in both themes, by the WCAG 2 contrast ratio.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

type Rgba = [number, number, number, number];
type Tokens = Map<string, string>;

const sheet = readFileSync(new URL("./tokens.css", import.meta.url), "utf8");

function declarations(selector: string): Tokens {
  const start = sheet.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no ${selector} block in tokens.css`);
  const body = sheet.slice(start, sheet.indexOf("}", start));
  const tokens: Tokens = new Map();
  for (const match of body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) tokens.set(match[1]!, match[2]!.trim());
  return tokens;
}

const dark = declarations(":root");
const themes: Record<string, Tokens> = {
  dark,
  light: new Map([...dark, ...declarations(':root[data-theme="light"]')]),
};

function resolve(tokens: Tokens, value: string): string {
  for (let depth = 0; depth < 10; depth++) {
    const reference = /^var\((--[\w-]+)\)$/.exec(value);
    if (!reference) return value;
    value = tokens.get(reference[1]!) ?? "";
  }
  throw new Error(`var() references loop at ${value}`);
}

function parseColor(tokens: Tokens, token: string): Rgba {
  const value = resolve(tokens, tokens.get(token) ?? "");
  const hex = /^#([0-9a-f]{6})$/i.exec(value);
  if (hex) {
    const n = parseInt(hex[1]!, 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255, 1];
  }
  const rgba = /^rgba?\(([^)]+)\)$/.exec(value);
  if (rgba) {
    const [r, g, b, a = 1] = rgba[1]!.split(",").map((part) => Number(part.trim()));
    return [r!, g!, b!, a];
  }
  throw new Error(`${token} is not a colour: ${value}`);
}

/** A translucent colour laid over an opaque one. */
function over([r, g, b, a]: Rgba, [br, bg, bb]: Rgba): Rgba {
  return [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a), 1];
}

function luminance([r, g, b]: Rgba): number {
  const channel = (c: number) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

export function contrast(a: Rgba, b: Rgba): number {
  const [light, darkOne] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light! + 0.05) / (darkOne! + 0.05);
}

/** The surfaces text is drawn on, each composed down to an opaque colour as the page paints it. */
function surfaces(tokens: Tokens): Record<string, Rgba> {
  const color = (token: string) => parseColor(tokens, token);
  const bg = color("--bg");
  const surface = color("--bg-surface");
  return {
    "--bg": bg,
    "--bg-surface": surface,
    "--bg-glass over --bg": over(color("--bg-glass"), bg),
    "--bg-glass-sidebar over --bg": over(color("--bg-glass-sidebar"), bg),
    "--bg-glass-popover over --bg-surface": over(color("--bg-glass-popover"), surface),
    "--bg-elevated over --bg-surface": over(color("--bg-elevated"), surface),
    "--bg-hover over --bg-glass-sidebar": over(color("--bg-hover"), over(color("--bg-glass-sidebar"), bg)),
  };
}

// Text of every size: the text scale, and the accent and state colours views write words in.
const TEXT_TOKENS = [
  "--text-primary",
  "--text-secondary",
  "--text-tertiary",
  "--text-quaternary",
  "--rose",
  "--success",
  "--warning",
  "--caution",
  "--error",
  "--info",
  // Tab and command colours written as text (quick-action chips, branch names); snow and
  // charcoal are the palette's two neutrals, drawn as swatches only.
  "--c-rose",
  "--c-coral",
  "--c-peach",
  "--c-amber",
  "--c-mint",
  "--c-aqua",
  "--c-sky",
  "--c-lavender",
];

const rows = (check: (theme: string, tokens: Tokens) => [string, number][]) =>
  Object.entries(themes).flatMap(([theme, tokens]) => check(theme, tokens));

describe("theme tokens are readable", () => {
  it.each(
    rows((theme, tokens) =>
      TEXT_TOKENS.flatMap((text) =>
        Object.entries(surfaces(tokens)).map(([surface, background]): [string, number] => [
          `${theme}: ${text} on ${surface}`,
          contrast(over(parseColor(tokens, text), background), background),
        ]),
      ),
    ),
  )("%s reaches 4.5:1 (it is %f)", (_pair, ratio) => {
    expect(ratio).toBeGreaterThanOrEqual(4.5);
  });

  it.each(
    rows((theme, tokens) => [
      [`${theme}: --text-on-accent on --rose`, contrast(parseColor(tokens, "--text-on-accent"), parseColor(tokens, "--rose"))],
    ]),
  )("%s reaches 4.5:1 (it is %f)", (_pair, ratio) => {
    expect(ratio).toBeGreaterThanOrEqual(4.5);
  });

  // Focus rings and the accent ring of the active pane are cues, not text: 3:1.
  it.each(
    rows((theme, tokens) =>
      Object.entries(surfaces(tokens)).map(([surface, background]): [string, number] => [
        `${theme}: --focus-ring on ${surface}`,
        contrast(over(parseColor(tokens, "--focus-ring"), background), background),
      ]),
    ),
  )("%s reaches 3:1 (it is %f)", (_pair, ratio) => {
    expect(ratio).toBeGreaterThanOrEqual(3);
  });
});

describe("the contrast computation", () => {
  it.each<[string, Rgba, Rgba, number]>([
    ["black on white is 21:1", [0, 0, 0, 1], [255, 255, 255, 1], 21],
    ["a colour on itself is 1:1", [120, 40, 200, 1], [120, 40, 200, 1], 1],
    ["#767676 on white is the classic 4.54:1", [118, 118, 118, 1], [255, 255, 255, 1], 4.54],
  ])("%s", (_case, a, b, expected) => {
    expect(contrast(a, b)).toBeCloseTo(expected, 2);
  });

  it("reads var() references through the light theme's overrides", () => {
    expect(parseColor(themes.light!, "--success")).toEqual(parseColor(themes.light!, "--c-mint"));
    expect(parseColor(themes.light!, "--success")).not.toEqual(parseColor(themes.dark!, "--success"));
  });
});

describe("the views' light-theme colour map", () => {
  // Stored tab and command colours are the dark palette; the views draw them through this map
  // on the light theme, so it must hold the light tokens' values or the checks above prove nothing.
  const source = readFileSync(new URL("../views/shared/theme-color.ts", import.meta.url), "utf8");
  const map = new Map([...source.matchAll(/"(#[0-9A-F]{6})":\s*"(#[0-9A-F]{6})"/gi)].map((m) => [m[1]!.toUpperCase(), m[2]!.toUpperCase()]));
  const palette = ["rose", "coral", "peach", "amber", "mint", "aqua", "sky", "lavender", "snow", "charcoal"];

  it.each(palette)("maps the dark --c-%s to the light one", (name) => {
    const value = (tokens: Tokens) => resolve(tokens, tokens.get(`--c-${name}`) ?? "").toUpperCase();
    expect(map.get(value(themes.dark!))).toBe(value(themes.light!));
  });
});
