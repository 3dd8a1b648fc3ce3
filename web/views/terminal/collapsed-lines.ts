import { FOLD_THRESHOLD_LINES } from "../../state/transcript/output-message";

const HEAD_LINES = 20;
const TAIL_LINES = 10;

/** The rows of a folded output that are shown: the first ones and the last ones. */
export interface CollapsedLines {
  headEnd: number;
  hiddenCount: number;
  tailStart: number;
}

/**
 * The part of a long output shown while it is folded: its first and last rows around a count
 * of the hidden ones; null when the output is shown whole.
 */
export function collapsedLines(rowCount: number, collapsed: boolean | undefined): CollapsedLines | null {
  if (collapsed !== true || rowCount <= FOLD_THRESHOLD_LINES) return null;
  return { headEnd: HEAD_LINES, hiddenCount: rowCount - HEAD_LINES - TAIL_LINES, tailStart: rowCount - TAIL_LINES };
}
