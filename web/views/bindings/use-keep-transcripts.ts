import { useCallback, useEffect, useSyncExternalStore } from "react";
import { keepTranscriptsPreference } from "../../state/transcripts/keep-transcripts-preference";

/** Whether tabs' transcripts are kept after quitting; the choice is read once per page. */
export function useKeepTranscripts(): { keep: boolean; setKeep: (keep: boolean) => void } {
  const preference = keepTranscriptsPreference;
  useEffect(() => {
    preference.init().catch((error: unknown) => console.warn("Reading whether to keep transcripts failed", error));
  }, [preference]);
  const subscribe = useCallback((listener: () => void) => preference.subscribe(listener), [preference]);
  const keep = useSyncExternalStore(subscribe, () => preference.keep);
  const setKeep = useCallback((next: boolean) => void preference.setKeep(next), [preference]);
  return { keep, setKeep };
}
