// Kept transcripts in memory, for tests: the files the native side would hold, by tab id.
import type { TranscriptFiles } from "../../platform/transcripts";

export interface MemoryTranscriptFiles extends TranscriptFiles {
  readonly kept: Map<string, string>;
  /** Every request in the order made: "save a", "remove a", "removeAll". */
  readonly requests: string[];
  /** While set, saves fail with this text, as a full disk's would. */
  failure: string | null;
}

export function memoryTranscriptFiles(): MemoryTranscriptFiles {
  const kept = new Map<string, string>();
  const requests: string[] = [];
  const files: MemoryTranscriptFiles = {
    kept,
    requests,
    failure: null,
    load: async (tabId) => kept.get(tabId) ?? null,
    save: async (tabId, text) => {
      requests.push("save " + tabId);
      if (files.failure !== null) throw new Error(files.failure);
      kept.set(tabId, text);
    },
    remove: async (tabId) => {
      requests.push("remove " + tabId);
      kept.delete(tabId);
    },
    removeAll: async () => {
      requests.push("removeAll");
      kept.clear();
    },
  };
  return files;
}
