// Applies a rule pack to the text of the screen: the first rule of the pack that finds its
// pattern in its region decides, with the tool it names and the line that tells the user why.
import type { AgentPack, LineSearch, RuleState, ScreenRegion, ScreenRule } from "./agent-packs";
import { plainLine } from "./agent-signals";
import type { TabState } from "../tabs/tab-records";
import type { ScreenText } from "../terminal/terminal-screen";

export interface ScreenReading {
  state: RuleState;
  toolName?: string;
  /** The question or message line, as the user may be shown it. */
  line?: string;
  /** For "ready": how the turn ended, when the screen says. */
  outcome?: TabState;
}

export interface ReadingContext {
  /** The program in front is blocked reading the terminal. */
  readingTerminal: boolean;
}

// Side borders of boxes and the bar some composers draw at their left edge.
const BORDERS = /^[\s│┃║▌▐▎╎┆]+|[\s│┃║▌▐▎╎┆]+$/g;
// Rules, box tops and bottoms, half-block bars and blank rows carry no message; nor do the key
// hints agents keep under their input.
const DECORATION = /^[\s─━═╭╮╰╯┌┐└┘┬┴├┤┼╌┄▄▀\-_=~*·]*$|^(?:\?\s+for shortcuts|Shift\+Tab to accept edits)$/;

export function normalizeScreenLine(line: string): string {
  return line.replace(BORDERS, "");
}

/** Rows a region covers, from its top row to its bottom row, in screen order. */
function regionRows(screen: ScreenText, region: ScreenRegion): number[] {
  switch (region.kind) {
    case "cursor":
      return [screen.cursorRow];
    case "screen":
      return screen.lines.map((_line, row) => row);
    case "bottom": {
      let bottom = screen.lines.length - 1;
      while (bottom > 0 && screen.lines[bottom]!.trim() === "") bottom--;
      const top = Math.max(0, bottom - region.lines + 1);
      return Array.from({ length: bottom - top + 1 }, (_unused, index) => top + index);
    }
  }
}

export function readScreen(screen: ScreenText, pack: AgentPack, context: ReadingContext): ScreenReading | null {
  const lines = screen.lines.map(normalizeScreenLine);
  for (const rule of pack.rules) {
    if (rule.whileReading && !context.readingTerminal) continue;
    const reading = applyRule(screen, lines, regionRows(screen, rule.region), rule);
    if (reading) return reading;
  }
  return null;
}

function applyRule(screen: ScreenText, lines: readonly string[], rows: readonly number[], rule: ScreenRule): ScreenReading | null {
  const wrapped = screen.wrapped;
  for (let index = rows.length - 1; index >= 0; index--) {
    const row = rows[index]!;
    const line = lines[row] ?? "";
    const match = rule.pattern.exec(line);
    if (!match) continue;
    if (rule.below && !rows.slice(index + 1).some((below) => rule.below!.test(lines[below] ?? ""))) continue;
    if (rule.notBelow && rows.slice(index + 1).some((below) => rule.notBelow!.test(lines[below] ?? ""))) continue;
    const reading: ScreenReading = { state: rule.state };
    const top = rows[0]!;
    const toolName = match[1] ?? findTool(lines, row, top, rule.tool);
    if (toolName !== undefined) reading.toolName = toolName;
    // The message may stand above the region (a prompt on the cursor line, an agent's input
    // far below its last words).
    const reach = 0;
    const message = messageLine(lines, wrapped, row, reach, rule.message ?? "match");
    if (message !== "") reading.line = plainLine(message);
    if (rule.outcomes) {
      const above = blocksAbove(lines, wrapped, row, reach, rule.outcomeLines ?? 1).flat();
      const outcome = rule.outcomes.find((candidate) => above.some((text) => candidate.pattern.test(text)));
      if (outcome) reading.outcome = outcome.state;
    }
    if (!reading.outcome && rule.typed) {
      const typed = normalizeScreenLine(screen.undimmed?.(row) ?? lines[row] ?? "");
      if (rule.typed.pattern.test(typed)) reading.outcome = rule.typed.state;
    }
    return reading;
  }
  return null;
}

function findTool(lines: readonly string[], row: number, top: number, searches?: readonly LineSearch[]): string | undefined {
  if (!searches) return undefined;
  for (let index = row; index >= top; index--) {
    for (const search of searches) {
      const found = search.pattern.exec(lines[index] ?? "");
      if (found) return search.name ?? found[1];
    }
  }
  return undefined;
}

function messageLine(
  lines: readonly string[],
  wrapped: readonly boolean[],
  row: number,
  top: number,
  source: "match" | "above" | RegExp,
): string {
  if (source === "match") return lines[row] ?? "";
  if (source === "above") return (blocksAbove(lines, wrapped, row, top, 1)[0] ?? []).join(" ");
  for (let index = row; index >= top; index--) {
    if (source.test(lines[index] ?? "")) return lines[index]!;
  }
  return lines[row] ?? "";
}

/**
 * Up to `count` blocks of content above the row, the nearest first: runs of lines between
 * blank rows or rules, a line the terminal wrapped joined back into one, in screen order.
 */
function blocksAbove(lines: readonly string[], wrapped: readonly boolean[], row: number, top: number, count: number): string[][] {
  const blocks: string[][] = [];
  let block: string[] = [];
  for (let index = row - 1; index >= top && blocks.length < count; index--) {
    const line = (lines[index] ?? "").trim();
    if (DECORATION.test(line)) {
      if (block.length > 0) blocks.push(block);
      block = [];
      continue;
    }
    if (wrapped[index + 1] && block.length > 0 && index + 1 < row) block[0] = line + block[0];
    else block.unshift(line);
  }
  if (block.length > 0 && blocks.length < count) blocks.push(block);
  return blocks;
}
