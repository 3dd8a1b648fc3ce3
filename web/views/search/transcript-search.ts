// Finds a query in a rendered transcript. Output is drawn as runs of styled spans, so a match
// may start in one text node and end in another: each block's text is searched as one string and
// the match offsets are mapped back to the nodes they fall in.
import { jumpTo } from "../terminal/user-scrolls";
import type { MessageMatch } from "./message-matches";
import { occurrences } from "./occurrences";

/** The elements whose text is searched as one piece: command bubbles, output blocks, notices. */
const SEARCHED_BLOCKS = ".msg-command .msg-text, .msg-output pre, .msg-system";
/** The button that stands for a folded output's hidden lines, between its first and last ones. */
const FOLD = ".msg-expand-btn";

interface TextRun {
  node: Text;
  start: number;
}

function textRuns(block: Element): { text: string; runs: TextRun[] } {
  const walker = block.ownerDocument.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  const runs: TextRun[] = [];
  let text = "";
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const value = (node as Text).data;
    if (value === "") continue;
    runs.push({ node: node as Text, start: text.length });
    text += value;
  }
  return { text, runs };
}

/** The run holding character `offset`; for an end offset, the run it closes. */
function runAt(runs: readonly TextRun[], offset: number, isEnd: boolean): TextRun {
  let low = 0;
  let high = runs.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    const start = runs[middle]!.start;
    if (start < offset || (!isEnd && start === offset)) low = middle;
    else high = middle - 1;
  }
  return runs[low]!;
}

function searchedBlocks(root: Element): Element[] {
  const inside = [...root.querySelectorAll(SEARCHED_BLOCKS)];
  return root.matches(SEARCHED_BLOCKS) ? [root, ...inside] : inside;
}

/** The drawn matches of `query` under `root` (or in it), in order. */
export function findMatches(root: Element, query: string, caseSensitive: boolean): Range[] {
  const ranges: Range[] = [];
  for (const block of searchedBlocks(root)) {
    const { text, runs } = textRuns(block);
    if (runs.length === 0) continue;
    for (const { start, end } of occurrences(text, query, caseSensitive)) {
      const first = runAt(runs, start, false);
      const last = runAt(runs, end, true);
      const range = block.ownerDocument.createRange();
      range.setStart(first.node, start - first.start);
      range.setEnd(last.node, end - last.start);
      ranges.push(range);
    }
  }
  return ranges;
}

/** Every message's entry carries its id, wherever a block or a divider places it. */
const MESSAGE_ID = "data-message-id";
const ENTRY = `[${MESSAGE_ID}]`;

/**
 * Where a match found in the messages is drawn in the transcript's list of them: its range, or
 * "folded" when its output's fold hides it. A folded output draws its first and last lines, so
 * the matches drawn before the fold are its message's first ones and those after it the last.
 */
export function drawnMatch(list: Element, match: MessageMatch, query: string, caseSensitive: boolean): Range | "folded" | null {
  const entry = [...list.querySelectorAll(ENTRY)].find((element) => element.getAttribute(MESSAGE_ID) === match.message.id);
  if (!entry) return null;
  const drawn = findMatches(entry, query, caseSensitive);
  const fold = entry.querySelector(FOLD);
  if (!fold || drawn.length >= match.ofMessage) return drawn[match.occurrence] ?? null;
  const beforeFold = drawn.filter((range) => fold.compareDocumentPosition(range.startContainer) & Node.DOCUMENT_POSITION_PRECEDING).length;
  const afterFoldFrom = match.ofMessage - (drawn.length - beforeFold);
  if (match.occurrence < beforeFold) return drawn[match.occurrence]!;
  if (match.occurrence >= afterFoldFrom) return drawn[beforeFold + match.occurrence - afterFoldFrom]!;
  return "folded";
}

const ALL_MATCHES = "pimlet-search";
const CURRENT_MATCH = "pimlet-search-current";

interface HighlightRegistry {
  set(name: string, highlight: unknown): void;
  delete(name: string): void;
}

type HighlightConstructor = new (...ranges: Range[]) => unknown;

function highlightApi(): { registry: HighlightRegistry; Highlight: HighlightConstructor } | null {
  const registry = (globalThis.CSS as { highlights?: HighlightRegistry } | undefined)?.highlights;
  const Highlight = (globalThis as { Highlight?: HighlightConstructor }).Highlight;
  return registry && Highlight ? { registry, Highlight } : null;
}

/**
 * Paints the drawn matches, `current` apart, through the style sheet's highlight rules, which
 * leaves the transcript's markup untouched (React owns it).
 */
export function paintMatches(drawn: readonly Range[], current: Range | null): void {
  const api = highlightApi();
  if (!api) return;
  api.registry.set(ALL_MATCHES, new api.Highlight(...drawn));
  if (current) api.registry.set(CURRENT_MATCH, new api.Highlight(current));
  else api.registry.delete(CURRENT_MATCH);
}

export function clearPaintedMatches(): void {
  const api = highlightApi();
  api?.registry.delete(ALL_MATCHES);
  api?.registry.delete(CURRENT_MATCH);
}

export function revealMatch(range: Range): void {
  const element = range.startContainer.parentElement;
  if (element) jumpTo(element);
}
