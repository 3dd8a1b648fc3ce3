import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

/** A transcript first draws its last items... */
export const FIRST_ITEMS = 24;
/** ...then this many earlier ones each frame, until it draws them all. */
export const ITEMS_PER_STEP = 24;
const STEP_DELAY_MS = 16;

/**
 * How many of a transcript's first items to leave out for now. A pane that opens on a long
 * transcript (a restored one, of thousands of rows) shows its end at once and draws what is
 * above it a frame at a time, keeping the view where it is as the content grows above it.
 */
export function useEarlierItemsLater(total: number, scrollRef: RefObject<HTMLElement | null>): number {
  const [hidden, setHidden] = useState(() => Math.max(0, total - FIRST_ITEMS));
  // The distance from the bottom before earlier items came, to keep across their arrival.
  const bottomGap = useRef<number | null>(null);

  useEffect(() => {
    if (hidden === 0) return;
    const timer = setTimeout(() => {
      const element = scrollRef.current;
      if (element) bottomGap.current = element.scrollHeight - element.scrollTop;
      setHidden((count) => Math.max(0, count - ITEMS_PER_STEP));
    }, STEP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [hidden, scrollRef]);

  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (element && bottomGap.current !== null) element.scrollTop = element.scrollHeight - bottomGap.current;
    bottomGap.current = null;
  }, [hidden, scrollRef]);

  return Math.min(hidden, total);
}
