import { readShellHistory, type HistoryEntry } from "../../platform/commands";

export const DEFAULT_HISTORY_LIMIT = 50;

/** Searches the user's shell history, most recent first; a failure reads as no history. */
export async function searchHistory(query: string, limit: number = DEFAULT_HISTORY_LIMIT): Promise<HistoryEntry[]> {
  try {
    return await readShellHistory(query, limit);
  } catch {
    return [];
  }
}
