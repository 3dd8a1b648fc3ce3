import { useCallback, useEffect, useRef, useState } from "react";
import { watchUserScrolls } from "./user-scrolls";

/** The "↓" button is offered only when the content is this much taller than the view. */
const SCROLL_BUTTON_OVERFLOW_PX = 200;
/** Positions closer than this are the same: a zoomed page scrolls by fractions of a pixel. */
const POSITION_SLACK_PX = 1;

function distanceFromBottom(element: HTMLElement): number {
  return element.scrollHeight - element.scrollTop - element.clientHeight;
}

interface FollowedView {
  element: HTMLElement | null;
  following: boolean;
  /** Where the view was when last seen. */
  top: number;
  /** A pointer is down in the view: what moves it now is the user. */
  held: boolean;
}

/**
 * Keeps a transcript at its end while it follows its output, and tells when to offer the button
 * that follows it again. Following is the user's to end: only the user moving the view up (the
 * wheel, a key, the scroll bar, a jump to a search match) ends it; the view reaching the end
 * again, or the button, resumes it. A batch however tall is followed, since nothing is judged
 * by its distance from the end, and the view is put there at once, never by an animation that
 * a later batch would leave short of the end.
 */
export function useFollowOutput() {
  const [showScrollButton, setShowScrollButton] = useState(false);
  const view = useRef<FollowedView>({ element: null, following: true, top: 0, held: false });

  const settle = useCallback((byUser: boolean) => {
    const state = view.current;
    const element = state.element;
    if (!element) return;
    if (distanceFromBottom(element) <= POSITION_SLACK_PX) state.following = true;
    else if (byUser && element.scrollTop < state.top - POSITION_SLACK_PX) state.following = false;
    if (state.following && distanceFromBottom(element) > POSITION_SLACK_PX) element.scrollTop = element.scrollHeight;
    state.top = element.scrollTop;
    setShowScrollButton(!state.following && element.scrollHeight - element.clientHeight > SCROLL_BUTTON_OVERFLOW_PX);
  }, []);

  const keepAtEnd = useCallback(() => settle(view.current.held), [settle]);

  // A transcript drawn anew (back from the live terminal) starts at its end, and a view that
  // changes size (the search bar opens, the composer grows) keeps to it.
  const scrollRef = useCallback(
    (element: HTMLDivElement | null) => {
      if (!element) return;
      const state: FollowedView = { element, following: true, top: 0, held: false };
      view.current = state;
      const stopWatching = watchUserScrolls(element, {
        wentUp: () => {
          state.following = false;
        },
        holding: (held) => {
          state.held = held;
        },
        jumped: () => settle(true),
      });
      // The content's height changes without the view moving as well: blocks out of sight are
      // laid out only once scrolled to, and a jump to the end brings the last ones in.
      const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(keepAtEnd);
      const observeContent = () => {
        observer?.observe(element);
        for (const child of element.children) observer?.observe(child);
      };
      observeContent();
      const contentChanges = typeof MutationObserver === "undefined" ? null : new MutationObserver(observeContent);
      contentChanges?.observe(element, { childList: true });
      return () => {
        stopWatching();
        observer?.disconnect();
        contentChanges?.disconnect();
        state.element = null;
      };
    },
    [keepAtEnd, settle],
  );

  // After every redraw, at the next frame, where the page lays itself out anyway: measured in
  // the effect, the page would be laid out at once, before the shell's answer to the command
  // just sent could be taken in.
  const frame = useRef<number | null>(null);
  useEffect(() => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      keepAtEnd();
    });
  });
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    },
    [],
  );

  /** The user looks at a part of the transcript (unfolds an output): the view stays there. */
  const stopFollowing = useCallback(() => {
    view.current.following = false;
  }, []);

  const scrollToEnd = useCallback(() => {
    view.current.following = true;
    keepAtEnd();
  }, [keepAtEnd]);

  return { scrollRef, showScrollButton, onScroll: keepAtEnd, stopFollowing, scrollToEnd };
}
