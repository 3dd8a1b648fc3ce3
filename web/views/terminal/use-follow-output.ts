import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

/** Closer to the bottom than this, the view follows new output. */
const FOLLOW_DISTANCE_PX = 100;
/** The "↓" button is offered only when the content is this much taller than the view. */
const SCROLL_BUTTON_OVERFLOW_PX = 200;

function distanceFromBottom(element: HTMLElement, scrollHeight = element.scrollHeight): number {
  return scrollHeight - element.scrollTop - element.clientHeight;
}

function scrollIntoViewSmoothly(marker: HTMLElement | null): void {
  // Not every engine the tests run on implements it.
  marker?.scrollIntoView?.({ behavior: "smooth", block: "end" });
}

/**
 * Keeps a transcript scrolled to its end marker while the user stays near the bottom, and
 * tells when to offer the button that jumps back there. `contentKey` changes exactly when the
 * number of messages or the text of the last one changes.
 */
export function useFollowOutput(
  scrollRef: RefObject<HTMLElement | null>,
  endRef: RefObject<HTMLElement | null>,
  contentKey: string,
) {
  const [showScrollButton, setShowScrollButton] = useState(false);
  const followedKey = useRef<string | null>(null);
  // The height the content had before this redraw: a batch taller than the follow distance
  // must not stop the following, so the distance is also judged as it was before it arrived.
  const previousScrollHeight = useRef<number | null>(null);

  // Measured at the next frame, where the page lays itself out anyway, and not in the effect:
  // a measure there lays the page out at once, before the shell's answer to the command just
  // sent can be taken in.
  const latestKey = useRef(contentKey);
  const frame = useRef<number | null>(null);
  useEffect(() => {
    latestKey.current = contentKey;
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const element = scrollRef.current;
      if (!element) return;
      if (followedKey.current !== latestKey.current) {
        followedKey.current = latestKey.current;
        const before = previousScrollHeight.current ?? element.scrollHeight;
        const distance = Math.min(distanceFromBottom(element), distanceFromBottom(element, before));
        if (distance < FOLLOW_DISTANCE_PX) scrollIntoViewSmoothly(endRef.current);
      }
      previousScrollHeight.current = element.scrollHeight;
    });
  });
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    },
    [],
  );

  const onScroll = useCallback(() => {
    const element = scrollRef.current;
    if (!element) return;
    previousScrollHeight.current = element.scrollHeight;
    const overflow = element.scrollHeight - element.clientHeight;
    setShowScrollButton(distanceFromBottom(element) >= FOLLOW_DISTANCE_PX && overflow > SCROLL_BUTTON_OVERFLOW_PX);
  }, [scrollRef]);

  const scrollToEnd = useCallback(() => scrollIntoViewSmoothly(endRef.current), [endRef]);

  return { showScrollButton, onScroll, scrollToEnd };
}
