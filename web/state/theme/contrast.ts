// Contrast between a text colour and the colour behind it (WCAG 2), and the nearest colour that
// reaches a minimum ratio. The live terminal's renderer makes the same adjustment for its
// `minimumContrastRatio`, and this one steps the same way (a tenth of the way towards black or
// white at a time), so a colour looks the same in the transcript and in the live terminal.

export type Rgb = readonly [number, number, number];

/** "Off": every colour is drawn as the program asked. */
export const NO_MINIMUM_CONTRAST = 1;
export const DEFAULT_MINIMUM_CONTRAST = 3;

/** "#rgb" or "#rrggbb", any case; null for anything else. */
export function parseHexColor(text: string): Rgb | null {
  const match = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim());
  if (!match) return null;
  let digits = match[1]!;
  if (digits.length === 3) digits = [...digits].map((digit) => digit + digit).join("");
  const value = parseInt(digits, 16);
  return [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
}

export function toHexColor([red, green, blue]: Rgb): string {
  return "#" + [red, green, blue].map((channel) => channel.toString(16).padStart(2, "0")).join("");
}

function linear(channel: number): number {
  const value = channel / 255;
  return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance([red, green, blue]: Rgb): number {
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

export function contrastRatio(first: Rgb, second: Rgb): number {
  const a = relativeLuminance(first);
  const b = relativeLuminance(second);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

function darker(foreground: Rgb, background: Rgb, ratio: number): Rgb {
  let [red, green, blue] = foreground;
  while (contrastRatio([red, green, blue], background) < ratio && (red > 0 || green > 0 || blue > 0)) {
    red -= Math.ceil(red * 0.1);
    green -= Math.ceil(green * 0.1);
    blue -= Math.ceil(blue * 0.1);
  }
  return [red, green, blue];
}

function lighter(foreground: Rgb, background: Rgb, ratio: number): Rgb {
  let [red, green, blue] = foreground;
  while (contrastRatio([red, green, blue], background) < ratio && (red < 255 || green < 255 || blue < 255)) {
    red = Math.min(255, red + Math.ceil((255 - red) * 0.1));
    green = Math.min(255, green + Math.ceil((255 - green) * 0.1));
    blue = Math.min(255, blue + Math.ceil((255 - blue) * 0.1));
  }
  return [red, green, blue];
}

/**
 * The foreground itself when it stands out from the background by at least `ratio`; otherwise
 * the foreground moved away from the background's lightness until it does, or as far as it goes
 * (past black or white it tries the other way and keeps whichever reaches further).
 */
export function withMinimumContrast(foreground: Rgb, background: Rgb, ratio: number): Rgb {
  if (contrastRatio(foreground, background) >= ratio) return foreground;
  const towardsDark = relativeLuminance(foreground) < relativeLuminance(background);
  const first = towardsDark ? darker(foreground, background, ratio) : lighter(foreground, background, ratio);
  const firstRatio = contrastRatio(first, background);
  if (firstRatio >= ratio) return first;
  const second = towardsDark ? lighter(foreground, background, ratio) : darker(foreground, background, ratio);
  return firstRatio > contrastRatio(second, background) ? first : second;
}
