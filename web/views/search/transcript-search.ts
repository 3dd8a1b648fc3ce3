// Finds a query in a rendered transcript. Output is drawn as runs of styled spans, so a match
// may start in one text node and end in another: each block's text is searched as one string and
// the match offsets are mapped back to the nodes they fall in.

/** The elements whose text is searched as one piece: command bubbles, output blocks, notices. */
const SEARCHED_BLOCKS = ".msg-command .msg-text, .msg-output pre, .msg-system";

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

export function findMatches(root: Element, query: string, caseSensitive: boolean): Range[] {
  if (query === "") return [];
  const needle = caseSensitive ? query : query.toLowerCase();
  const ranges: Range[] = [];
  for (const block of root.querySelectorAll(SEARCHED_BLOCKS)) {
    const { text, runs } = textRuns(block);
    if (runs.length === 0) continue;
    const haystack = caseSensitive ? text : text.toLowerCase();
    for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
      const first = runAt(runs, at, false);
      const last = runAt(runs, at + needle.length, true);
      const range = block.ownerDocument.createRange();
      range.setStart(first.node, at - first.start);
      range.setEnd(last.node, at + needle.length - last.start);
      ranges.push(range);
    }
  }
  return ranges;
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
 * Paints the matches through the style sheet's highlight rules, which leaves the transcript's
 * markup untouched (React owns it).
 */
export function paintMatches(matches: readonly Range[], current: number): void {
  const api = highlightApi();
  if (!api) return;
  api.registry.set(ALL_MATCHES, new api.Highlight(...matches));
  const currentRange = matches[current];
  if (currentRange) api.registry.set(CURRENT_MATCH, new api.Highlight(currentRange));
  else api.registry.delete(CURRENT_MATCH);
}

export function clearPaintedMatches(): void {
  const api = highlightApi();
  api?.registry.delete(ALL_MATCHES);
  api?.registry.delete(CURRENT_MATCH);
}

export function revealMatch(range: Range): void {
  const element = range.startContainer.parentElement;
  element?.scrollIntoView?.({ block: "center" });
}
