// The tab and command palette is drawn as it is on dark surfaces; on the light theme each colour
// is swapped for a darker variant that keeps its contrast.
import { useTheme } from "../bindings/use-theme";

const LIGHT_THEME_COLORS: Readonly<Record<string, string>> = {
  "#F995C1": "#A8436B",
  "#FF8FA3": "#BE1D48",
  "#FFB08E": "#9C4A22",
  "#FFCE85": "#8F4307",
  "#86E0B8": "#036B4E",
  "#7FE3F0": "#0A6B78",
  "#9CB8F5": "#3A58AE",
  "#C4A8F5": "#6D2FD4",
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
