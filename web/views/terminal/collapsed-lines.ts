import { FOLD_THRESHOLD_LINES } from "../../state/output-message";

const HEAD_LINES = 20;
const TAIL_LINES = 10;

export interface CollapsedLines {
  head: string;
  hiddenCount: number;
  tail: string;
}

/**
 * The part of a long output shown while it is folded: its first and last lines around a count
 * of the hidden ones; null when the output is shown whole.
 */
export function collapsedLines(markup: string, lineCount: number | undefined, collapsed: boolean | undefined): CollapsedLines | null {
  if (collapsed !== true || lineCount === undefined || lineCount <= FOLD_THRESHOLD_LINES) return null;
  const lines = markup.split("\n");
  return {
    head: lines.slice(0, HEAD_LINES).join("\n"),
    hiddenCount: lineCount - HEAD_LINES - TAIL_LINES,
    tail: lines.slice(-TAIL_LINES).join("\n"),
  };
}
