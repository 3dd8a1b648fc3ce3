// The tab and command palette is drawn as it is on dark surfaces; on the light theme each colour
// is swapped for a darker variant that keeps its contrast.
import { useTheme } from "../bindings/use-theme";

const LIGHT_THEME_COLORS: Readonly<Record<string, string>> = {
  "#F995C1": "#C4567E",
  "#FF8FA3": "#DC2656",
  "#FFB08E": "#C86A3A",
  "#FFCE85": "#B45309",
  "#86E0B8": "#059669",
  "#7FE3F0": "#0E9BAA",
  "#9CB8F5": "#4366C7",
  "#C4A8F5": "#7C3AED",
  "#E8E4F0": "#F5F2F8",
  "#3D3549": "#2A1F33",
};

function lightThemeActive(): boolean {
  return typeof document !== "undefined" && document.documentElement.getAttribute("data-theme") === "light";
}

/** The colour to draw for a palette colour under the page's current theme. */
export function themeAdjustedColor(color: string): string {
  if (!lightThemeActive()) return color;
  return LIGHT_THEME_COLORS[color.toUpperCase()] ?? color;
}

/**
 * Subscribes the calling view to theme changes and returns the drawing function, so colours
 * follow a theme switch at once.
 */
export function useThemeColor(): (color: string) => string {
  useTheme();
  return themeAdjustedColor;
}
