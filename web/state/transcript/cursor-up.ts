const CURSOR_UP_GLOBAL = /\x1b\[(\d+)A/g;
const CURSOR_UP = /\x1b\[\d+A/;
const ERASE_LINE = /\x1b\[2K/g;
const CURSOR_MOVE = /\x1b\[\d*[ABCD]/g;

export function containsCursorUp(chunk: string): boolean {
  return CURSOR_UP.test(chunk);
}

/** Drops the last `count` lines of `text` (lines split on "\n"), without splitting the rest. */
function dropLastLines(text: string, count: number): string {
  let end = text.length;
  for (let dropped = 0; dropped < count; dropped++) {
    if (end === 0) return "";
    const lineBreak = text.lastIndexOf("\n", end - 1);
    if (lineBreak < 0) return "";
    end = lineBreak;
  }
  return text.slice(0, end);
}

/**
 * Folds a chunk that moves the cursor up (a spinner or progress bar redrawing
 * itself) into the buffered text: each cursor-up by n removes the last n
 * buffered lines, and only what follows the last such sequence is kept.
 */
export function collapseCursorUp(buffered: string, chunk: string): string {
  let kept = buffered;
  let redrawStart = -1;
  CURSOR_UP_GLOBAL.lastIndex = 0;
  for (let match = CURSOR_UP_GLOBAL.exec(chunk); match; match = CURSOR_UP_GLOBAL.exec(chunk)) {
    const lines = Number.parseInt(match[1]!, 10);
    if (lines === 0) continue;
    kept = dropLastLines(kept, lines);
    redrawStart = match.index + match[0].length;
  }
  const redrawn =
    redrawStart < 0
      ? chunk
      : chunk.slice(redrawStart).replace(ERASE_LINE, "").replace(CURSOR_MOVE, "");
  if (kept !== "" && redrawn !== "") return kept + "\n" + redrawn;
  return redrawn !== "" ? redrawn : kept;
}
