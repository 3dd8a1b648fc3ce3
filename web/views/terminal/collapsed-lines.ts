import { FOLD_THRESHOLD_LINES } from "../../state/transcript/output-message";

const HEAD_LINES = 20;
const TAIL_LINES = 10;

export interface CollapsedLines {
  head: string;
  hiddenCount: number;
  tail: string;
}

/**
 * The part of a long output shown while it is folded: its first and last lines around a count
 * of the hidden ones; null when the output is shown whole. Only the shown lines are looked at,
 * since a streaming output is folded again at every frame.
 */
export function collapsedLines(markup: string, lineCount: number | undefined, collapsed: boolean | undefined): CollapsedLines | null {
  if (collapsed !== true || lineCount === undefined || lineCount <= FOLD_THRESHOLD_LINES) return null;
  let headEnd = -1;
  for (let line = 0; line < HEAD_LINES; line++) {
    headEnd = markup.indexOf("\n", headEnd + 1);
    if (headEnd < 0) break;
  }
  let tailStart = markup.length;
  for (let line = 0; line < TAIL_LINES && tailStart > 0; line++) tailStart = markup.lastIndexOf("\n", tailStart - 1);
  return {
    head: headEnd < 0 ? markup : markup.slice(0, headEnd),
    hiddenCount: lineCount - HEAD_LINES - TAIL_LINES,
    tail: tailStart < 0 ? markup : markup.slice(tailStart + 1),
  };
}
