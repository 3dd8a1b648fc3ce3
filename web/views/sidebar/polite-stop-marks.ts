import { useCallback, useState } from "react";

export interface PoliteStopMarks {
  /** Whether a polite stop has been sent to the process. */
  has(pid: number): boolean;
  mark(pid: number): void;
}

/**
 * The processes sent a polite stop. Held by the sidebar rather than the card, because the card
 * leaves the list as soon as the stop is sent and comes back only if the process survives it.
 */
export function usePoliteStopMarks(): PoliteStopMarks {
  const [marked, setMarked] = useState<ReadonlySet<number>>(() => new Set());
  const mark = useCallback((pid: number) => {
    setMarked((current) => (current.has(pid) ? current : new Set(current).add(pid)));
  }, []);
  const has = useCallback((pid: number) => marked.has(pid), [marked]);
  return { has, mark };
}
