import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useActiveTabId, useTabVersion } from "../bindings/use-tabs";
import { IconButton } from "../shared/icon-button";
import { clearPaintedMatches, findMatches, paintMatches, revealMatch } from "./transcript-search";

/** Streaming output changes the transcript many times a second; searching waits for a pause. */
const RESEARCH_DELAY_MS = 120;

function activeTranscript(): Element | null {
  return document.querySelector(".grid-pane-active .terminal-scroll");
}

export function SearchBar({ onClose }: { onClose(): void }) {
  const activeTabId = useActiveTabId();
  const transcriptVersion = useTabVersion(activeTabId);
  const [query, setQuery] = useState("");
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [matches, setMatches] = useState<Range[]>([]);
  const [current, setCurrent] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const searchedFor = useRef<{ query: string; caseSensitive: boolean; tabId: string | null } | null>(null);

  useEffect(() => input.current?.focus(), []);
  useEffect(() => clearPaintedMatches, []);

  // A new query, toggle or tab is searched at once and shows its first match; a transcript that
  // changed under the same search is searched again once it pauses, keeping the current match.
  useEffect(() => {
    const previous = searchedFor.current;
    const sameSearch =
      previous !== null && previous.query === query && previous.caseSensitive === caseSensitive && previous.tabId === activeTabId;
    const search = () => {
      const root = activeTranscript();
      const found = root ? findMatches(root, query, caseSensitive) : [];
      searchedFor.current = { query, caseSensitive, tabId: activeTabId };
      setMatches(found);
      setCurrent((index) => (sameSearch ? Math.min(index, Math.max(found.length - 1, 0)) : 0));
      if (!sameSearch && found[0]) revealMatch(found[0]);
    };
    if (!sameSearch) {
      search();
      return;
    }
    const timer = setTimeout(search, RESEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, caseSensitive, activeTabId, transcriptVersion]);

  useEffect(() => paintMatches(matches, current), [matches, current]);

  const step = (direction: 1 | -1) => {
    if (matches.length === 0) return;
    const next = (current + direction + matches.length) % matches.length;
    setCurrent(next);
    revealMatch(matches[next]!);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    } else if (event.key === "Enter") {
      event.preventDefault();
      step(event.shiftKey ? -1 : 1);
    }
  };

  const count = query === "" ? "" : matches.length === 0 ? "No matches" : `${current + 1} of ${matches.length}`;

  return (
    <div className="search-bar glass-surface">
      <span className="search-bar-glyph">⌕</span>
      <input
        ref={input}
        className="search-bar-input"
        placeholder="Search terminal..."
        spellCheck={false}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <span className="search-bar-count">{count}</span>
      <button
        type="button"
        className={caseSensitive ? "search-bar-case active" : "search-bar-case"}
        title="Match case"
        aria-label="Match case"
        aria-pressed={caseSensitive}
        onClick={() => setCaseSensitive((on) => !on)}
      >
        Aa
      </button>
      <IconButton size="sm" title="Close search" onClick={onClose}>
        ×
      </IconButton>
    </div>
  );
}
