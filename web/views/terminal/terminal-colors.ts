// How terminal colours are drawn under the page's theme: the same sixteen colours in the
// transcript and the live terminal, each moved to the chosen minimum contrast against what is
// behind it when drawn. The theme's colours are read from the style sheet.
import { useMemo } from "react";
import type { ITheme } from "@xterm/xterm";
import { ANSI_PALETTE } from "../../state/transcript/text-style";
import { NO_MINIMUM_CONTRAST, parseHexColor, type Rgb } from "../../state/theme/contrast";
import { MarkupContrast } from "../../state/transcript/markup-contrast";
import { DEFAULT_BACKGROUND, DEFAULT_FOREGROUND } from "../../state/terminal/screen-row-reader";
import { useMinimumContrast } from "../bindings/use-contrast";
import { useResolvedTheme } from "../bindings/use-theme";

function cssVariable(name: string, fallback: string): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return value === "" ? fallback : value;
}

function tokenColor(name: string): Rgb | null {
  return parseHexColor(cssVariable(name, ""));
}

const ANSI_NAMES = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"] as const;

/** The live terminal's colours: the page's own, and the palette the transcript draws with. */
export function liveTerminalTheme(): ITheme {
  const theme: Record<string, string> = {
    background: cssVariable("--bg", "#1C1925"),
    foreground: cssVariable("--text-primary", "#E8E4F0"),
    cursor: cssVariable("--text-primary", "#E8E4F0"),
    selectionBackground: "rgba(156, 184, 245, 0.35)",
  };
  ANSI_NAMES.forEach((name, index) => {
    theme[name] = ANSI_PALETTE[index]!;
    theme["bright" + name[0]!.toUpperCase() + name.slice(1)] = ANSI_PALETTE[index + 8]!;
  });
  return theme;
}

/** The transcript's adjustment, against the pane's surface and the transcript's text colour. */
function transcriptContrast(ratio: number): MarkupContrast | null {
  if (ratio <= NO_MINIMUM_CONTRAST) return null;
  const background = tokenColor("--bg-surface");
  const foreground = tokenColor("--text-secondary");
  if (!background || !foreground) return null;
  const tokens = new Map<string, Rgb>();
  for (const token of [DEFAULT_FOREGROUND, DEFAULT_BACKGROUND]) {
    const name = /^var\((--[\w-]+)\)$/.exec(token)?.[1];
    const color = name ? tokenColor(name) : null;
    if (color) tokens.set(token, color);
  }
  return new MarkupContrast({ ratio, background, foreground, tokens });
}

/** The chosen minimum contrast and the theme shown; either changing redraws the caller. */
export function useTerminalColors(): { ratio: number; theme: string } {
  const { ratio } = useMinimumContrast();
  const theme = useResolvedTheme();
  return { ratio, theme };
}

/** The transcript's adjustment for the chosen minimum and the theme shown; null when off. */
export function useTranscriptContrast(): MarkupContrast | null {
  const { ratio, theme } = useTerminalColors();
  // The theme's colours are read from the page, which has switched to it by the time this runs.
  return useMemo(() => transcriptContrast(ratio), [ratio, theme]);
}
