// When a command ends in a tab, the processes it ran end with it: the list is scanned at once
// rather than at the next poll, which could leave them listed for up to its interval.
import type { Tab } from "../tabs/tab-records";

/** The part of the tab manager read here. */
export interface TabListSource {
  subscribe(listener: () => void): () => void;
  getTabListSnapshot(): readonly Tab[];
}

/**
 * Calls `rescan` whenever the program in front of a tab ends or gives way to another (the
 * command is over, a pipeline's first program has finished), or a tab with a program closes.
 * Answers the unsubscribe function.
 */
export function rescanWhenProgramsEnd(tabs: TabListSource, rescan: () => void): () => void {
  const programsOf = () => new Map(tabs.getTabListSnapshot().map((tab) => [tab.id, tab.program ?? null]));
  let programs = programsOf();
  return tabs.subscribe(() => {
    const now = programsOf();
    let ended = false;
    for (const [tabId, program] of programs) {
      if (program !== null && now.get(tabId) !== program) ended = true;
    }
    programs = now;
    if (ended) rescan();
  });
}
