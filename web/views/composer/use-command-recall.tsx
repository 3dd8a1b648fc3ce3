import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { distinctRecall, RecallWalk, sentCommands } from "../../state/library/command-recall";
import { searchHistory } from "../../state/library/history-search";
import { useShellHistoryVersion } from "../bindings/use-shell-history-version";
import { useTabManager } from "../bindings/use-tabs";
import { boxOf } from "../shared/popover";
import { opensRecallSearch, recallStepFor } from "./recall-keys";
import { RecallSearch } from "./recall-search";

/** As many of the shell's history entries as Up can walk to; bash keeps 500 by default. */
const SHELL_RECALL_LIMIT = 1000;

/**
 * The shell's history, newest first, read while the tab is the active one and again whenever a
 * shell writes its history file, so that a key press walks it without waiting.
 */
function useShellHistory(active: boolean): RefObject<readonly string[]> {
  const entries = useRef<readonly string[]>([]);
  const version = useShellHistoryVersion();
  useEffect(() => {
    if (!active) return;
    let current = true;
    void searchHistory("", SHELL_RECALL_LIMIT).then((answer) => {
      if (current) entries.current = answer.map((entry) => entry.command);
    });
    return () => {
      current = false;
    };
  }, [active, version]);
  return entries;
}

export interface CommandRecall {
  /** Takes Up, Down and Ctrl+R where they recall; answers whether it took the key. */
  onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => boolean;
  /** The reverse search, while it is open. */
  search: ReactNode;
}

/**
 * Up and Down in the composer walk the tab's commands, then the shell's history, as a shell's
 * line editor does; Ctrl+R opens the reverse search over the same.
 */
export function useCommandRecall(
  tabId: string,
  active: boolean,
  fieldRef: RefObject<HTMLTextAreaElement | null>,
  setDraft: (text: string) => void,
): CommandRecall {
  const manager = useTabManager();
  const shellHistory = useShellHistory(active);
  const walk = useRef<RecallWalk | null>(null);
  const caretToEnd = useRef(false);
  const [searching, setSearching] = useState(false);

  // A recalled command is edited from its end, as in the shell.
  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (!caretToEnd.current || !field) return;
    caretToEnd.current = false;
    field.setSelectionRange(field.value.length, field.value.length);
  });

  const show = (text: string) => {
    caretToEnd.current = true;
    setDraft(text);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (opensRecallSearch(event.nativeEvent)) {
      event.preventDefault();
      setSearching(true);
      return true;
    }
    const field = event.currentTarget;
    const step = recallStepFor(event.nativeEvent, field);
    if (step === null) return false;
    // Any edit of what the walk showed ends it; the next Up starts again from the edited draft.
    let current = walk.current?.shown === field.value ? walk.current : null;
    if (current === null) {
      if (step === "newer") return false;
      const commands = sentCommands(manager.getTab(tabId)?.messages ?? []);
      current = new RecallWalk(distinctRecall(commands, shellHistory.current), field.value);
      walk.current = current;
    }
    const text = step === "older" ? current.older() : current.newer();
    if (text === null) return false;
    event.preventDefault();
    show(text);
    return true;
  };

  const closeSearch = () => {
    setSearching(false);
    fieldRef.current?.focus();
  };

  const search = searching ? (
    <RecallSearch
      tabId={tabId}
      anchor={() => boxOf(fieldRef.current)}
      onChoose={(text) => {
        walk.current = null;
        show(text);
        closeSearch();
      }}
      onClose={closeSearch}
    />
  ) : null;

  return { onKeyDown, search };
}
