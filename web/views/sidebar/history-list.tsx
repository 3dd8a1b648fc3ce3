import { useEffect, useState } from "react";
import type { HistoryEntry } from "../../platform/commands";
import { DEFAULT_HISTORY_LIMIT, searchHistory } from "../../state/library/history-search";
import { formatAge } from "./durations";
import { useRunCommand } from "../bindings/use-run-command";
import { useShellHistoryVersion } from "../bindings/use-shell-history-version";
import { moveFocusInList, pressableProps } from "../shared/pressable";

export const HISTORY_SEARCH_DELAY_MS = 150;

/**
 * The shell history matching the query, searched once the typing pauses, and again whenever a
 * shell writes its history file.
 */
function useHistorySearch(query: string): HistoryEntry[] {
  const [entries, setEntries] = useState<HistoryEntry[]>([]);
  const version = useShellHistoryVersion();
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      void searchHistory(query, DEFAULT_HISTORY_LIMIT).then((answer) => {
        // A slow answer to an older query must not replace a newer one.
        if (current) setEntries(answer);
      });
    }, HISTORY_SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query, version]);
  return entries;
}

export function HistoryList() {
  const [query, setQuery] = useState("");
  const entries = useHistorySearch(query);
  const run = useRunCommand();
  const now = Date.now();
  return (
    <>
      <input
        className="sb-history-search"
        type="text"
        placeholder="Search history..."
        aria-label="Search history"
        spellCheck={false}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {entries.length === 0 ? (
        <div className="sb-empty">No history</div>
      ) : (
        <div className="sb-history-list" role="listbox" aria-label="History">
          {entries.map((entry, index) => {
            const age = formatAge(entry.timestamp, now);
            return (
              <div
                key={index}
                className="sb-history-row"
                {...pressableProps(() => run(entry.command), "option")}
                aria-selected={false}
                aria-label={age !== null ? `Run ${entry.command}, ${age}` : `Run ${entry.command}`}
                onKeyDown={(event) => {
                  if (moveFocusInList(event, ".sb-history-row")) return;
                  pressableProps(() => run(entry.command)).onKeyDown(event);
                }}
                onClick={() => run(entry.command)}
              >
                <span className="sb-history-cmd">{entry.command}</span>
                {age !== null && <span className="sb-history-time">{age}</span>}
              </div>
            );
          })}
        </div>
      )}
    </>
  );
}
