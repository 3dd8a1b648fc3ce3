// The styles a kept transcript may bring back: only declarations our own formatter writes
// (text-style.ts, and the screen's default colours for inverse video), each property once, in
// exactly that spelling. A style in a file is drawn into markup, so anything else is dropped.
import { DEFAULT_BACKGROUND, DEFAULT_FOREGROUND } from "../terminal/screen-row-reader";

const HEX_COLOR = /^#[0-9a-f]{6}$/;

function isColor(value: string): boolean {
  return HEX_COLOR.test(value) || value === DEFAULT_BACKGROUND || value === DEFAULT_FOREGROUND;
}

const VALUES: ReadonlyMap<string, (value: string) => boolean> = new Map([
  ["color", isColor],
  ["background", isColor],
  ["font-weight", (value: string) => value === "bold"],
  ["opacity", (value: string) => value === "0.6"],
  ["font-style", (value: string) => value === "italic"],
  ["text-decoration", (value: string) => value === "underline" || value === "line-through" || value === "underline line-through"],
]);

// A transcript repeats a few styles thousands of times: each is judged once.
const judged = new Map<string, boolean>();
const JUDGED_LIMIT = 4096;

/** Whether a style is one our formatter could have written; "" (the default style) is. */
export function isFormattedStyle(style: string): boolean {
  let verdict = judged.get(style);
  if (verdict === undefined) {
    if (judged.size >= JUDGED_LIMIT) judged.clear();
    verdict = judge(style);
    judged.set(style, verdict);
  }
  return verdict;
}

function judge(style: string): boolean {
  if (style === "") return true;
  const seen = new Set<string>();
  for (const declaration of style.split(";")) {
    const colon = declaration.indexOf(":");
    if (colon < 0) return false;
    const property = declaration.slice(0, colon);
    const accepts = VALUES.get(property);
    if (accepts === undefined || seen.has(property) || !accepts(declaration.slice(colon + 1))) return false;
    seen.add(property);
  }
  return true;
}
