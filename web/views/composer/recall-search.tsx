import { useEffect, useEffectEvent, useId, useRef, useState, type KeyboardEvent } from "react";
import { distinctRecall, matchingRecall, sentCommands } from "../../state/library/command-recall";
import { searchHistory } from "../../state/library/history-search";
import { useShellHistoryVersion } from "../bindings/use-shell-history-version";
import { useTabContent } from "../bindings/use-tabs";
import { Popover, type PopoverProps } from "../shared/popover";
import { opensRecallSearch } from "./recall-keys";

const SHOWN_MATCHES = 50;

/** The shell's history entries that contain the query, newest first; none on failure. */
function useShellMatches(query: string): string[] {
  const [matches, setMatches] = useState<string[]>([]);
  const version = useShellHistoryVersion();
  useEffect(() => {
    let current = true;
    void searchHistory(query, SHOWN_MATCHES).then((entries) => {
      // A slow answer to an older query must not replace a newer one.
      if (current) setMatches(entries.map((entry) => entry.command));
    });
    return () => {
      current = false;
    };
  }, [query, version]);
  return matches;
}

export interface RecallSearchProps {
  tabId: string;
  /** The composer's field: the search opens above it. */
  anchor: PopoverProps["anchor"];
  onChoose: (text: string) => void;
  onClose: () => void;
}

/**
 * The composer's reverse search (Ctrl+R): the tab's commands, then the shell's history, that
 * contain what is typed. Up and Down (or Ctrl+R again, as in the shell) move through them,
 * Enter puts the chosen one in the composer, Escape closes.
 */
export function RecallSearch({ tabId, anchor, onChoose, onClose }: RecallSearchProps) {
  const tab = useTabContent(tabId);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const shellMatches = useShellMatches(query);
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const idPrefix = useId();

  const tabMatches = matchingRecall(sentCommands(tab?.messages ?? []), query);
  const matches = distinctRecall(tabMatches, shellMatches).slice(0, SHOWN_MATCHES);
  const chosen = Math.min(selected, matches.length - 1);

  useEffect(() => inputRef.current?.focus(), []);

  useEffect(() => {
    if (chosen < 0) return;
    boxRef.current?.querySelector(`[data-index="${chosen}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [chosen]);

  const onMouseDown = useEffectEvent((event: MouseEvent) => {
    if (!(event.target instanceof Node) || !boxRef.current?.contains(event.target)) onClose();
  });
  useEffect(() => {
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || opensRecallSearch(event.nativeEvent)) {
      setSelected(Math.max(0, Math.min(chosen + 1, matches.length - 1)));
    } else if (event.key === "ArrowUp") {
      setSelected(Math.max(chosen - 1, 0));
    } else if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      const entry = matches[chosen];
      if (entry === undefined) onClose();
      else onChoose(entry);
    } else if (event.key === "Escape") {
      onClose();
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  const optionId = (index: number) => `${idPrefix}-${index}`;

  return (
    <Popover anchor={anchor} prefer="above" gap={10} className="glass-popover recall-search" ref={boxRef} role="dialog" aria-label="Search history">
      <input
        ref={inputRef}
        className="recall-search-input"
        type="text"
        placeholder="Search history..."
        aria-label="Search history"
        role="combobox"
        aria-expanded={matches.length > 0}
        aria-controls={`${idPrefix}-list`}
        aria-activedescendant={chosen >= 0 ? optionId(chosen) : undefined}
        spellCheck={false}
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setSelected(0);
        }}
        onKeyDown={onKeyDown}
      />
      {matches.length === 0 ? (
        <div className="recall-search-empty">No matching commands</div>
      ) : (
        <div className="recall-search-list" role="listbox" id={`${idPrefix}-list`} aria-label="Matching commands">
          {matches.map((entry, index) => (
            <div
              key={entry}
              id={optionId(index)}
              data-index={index}
              role="option"
              aria-selected={index === chosen}
              className={"recall-search-row" + (index === chosen ? " selected" : "")}
              // The input keeps the focus, so typing goes on filtering.
              onMouseDown={(event) => event.preventDefault()}
              onMouseEnter={() => setSelected(index)}
              onClick={() => onChoose(entry)}
            >
              {entry}
            </div>
          ))}
        </div>
      )}
      <div className="recall-search-footer">
        <span>
          <span className="cmd-palette-key">↑↓</span> older, newer
        </span>
        <span>
          <span className="cmd-palette-key">↵</span> to the composer
        </span>
        <span>
          <span className="cmd-palette-key">esc</span> close
        </span>
      </div>
    </Popover>
  );
}
