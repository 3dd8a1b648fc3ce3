import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useActiveTabId, useTabManager, useTabVersion } from "../bindings/use-tabs";
import { IconButton } from "../shared/icon-button";
import { drawnMessages } from "../terminal/drawn-messages";
import { findMessageMatches, type MessageMatch } from "./message-matches";
import { clearPaintedMatches, drawnMatch, findMatches, paintMatches, revealMatch } from "./transcript-search";

/** Streaming output changes the transcript many times a second; searching waits for a pause. */
const RESEARCH_DELAY_MS = 120;

function activeMessageList(): Element | null {
  return document.querySelector(".grid-pane-active .terminal-scroll .message-list");
}

/** The matches of one search, with what was searched for. */
interface Found {
  tabId: string | null;
  query: string;
  caseSensitive: boolean;
  matches: readonly MessageMatch[];
}

export function SearchBar({ onClose }: { onClose(): void }) {
  const manager = useTabManager();
  const activeTabId = useActiveTabId();
  const transcriptVersion = useTabVersion(activeTabId);
  const [query, setQuery] = useState("");
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [found, setFound] = useState<Found>({ tabId: null, query: "", caseSensitive: false, matches: [] });
  const [current, setCurrent] = useState(0);
  // Counts the user's steps, so that a step to the match already current brings it back into view.
  const [steps, setSteps] = useState(0);
  // The user moved to the current match, which is brought into view once it is drawn.
  const revealing = useRef(false);
  const input = useRef<HTMLInputElement>(null);
  const searchedFor = useRef<{ query: string; caseSensitive: boolean; tabId: string | null } | null>(null);

  useEffect(() => input.current?.focus(), []);
  useEffect(() => clearPaintedMatches, []);

  // The messages are searched, folded lines and all. A new query, toggle or tab is searched at
  // once and moves to its first match; a transcript that changed under the same search is
  // searched again once it pauses, keeping the current match.
  useEffect(() => {
    const previous = searchedFor.current;
    const sameSearch =
      previous !== null && previous.query === query && previous.caseSensitive === caseSensitive && previous.tabId === activeTabId;
    const search = () => {
      const tab = activeTabId === null ? undefined : manager.getTab(activeTabId);
      const matches = tab ? findMessageMatches(drawnMessages(tab.messages), query, caseSensitive) : [];
      searchedFor.current = { query, caseSensitive, tabId: activeTabId };
      setFound({ tabId: activeTabId, query, caseSensitive, matches });
      setCurrent((index) => (sameSearch ? Math.min(index, Math.max(matches.length - 1, 0)) : 0));
      if (!sameSearch) revealing.current = matches.length > 0;
    };
    if (!sameSearch) {
      search();
      return;
    }
    const timer = setTimeout(search, RESEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, caseSensitive, activeTabId, transcriptVersion, manager]);

  // Paints the matches drawn. A match moved to that its output's fold hides is unfolded, as the
  // fold's own button does, and brought into view when the unfolded lines are searched again.
  useEffect(() => {
    const list = activeMessageList();
    const match = found.matches[current];
    const placed = list && match ? drawnMatch(list, match, found.query, found.caseSensitive) : null;
    const range = placed === "folded" ? null : placed;
    paintMatches(list ? findMatches(list, found.query, found.caseSensitive) : [], range);
    if (!revealing.current || !match) return;
    if (placed === "folded" && match.message.collapsed !== false && found.tabId !== null) {
      match.message.collapsed = false;
      manager.session(found.tabId)?.notifyContent();
      return;
    }
    revealing.current = false;
    if (range) revealMatch(range);
  }, [found, current, steps, manager]);

  const step = (direction: 1 | -1) => {
    const count = found.matches.length;
    if (count === 0) return;
    revealing.current = true;
    setCurrent((current + direction + count) % count);
    setSteps((taken) => taken + 1);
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

  const total = found.matches.length;
  const count = query === "" ? "" : total === 0 ? "No matches" : `${current + 1} of ${total}`;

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
