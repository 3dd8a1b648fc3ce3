import { useEffect, type RefObject } from "react";
import { useSelectionVersion } from "../bindings/use-tabs";
import { keyboardTargetIn } from "../shared/keyboard-target";

/**
 * Whether the keyboard stays where it is when a tab is chosen: in a text field of its own (a name
 * being edited, the search bar, the palette), or while the user holds a selection of the chosen
 * pane's transcript, which moving the focus would drop before it could be copied.
 */
export function keepsTheKeyboard(focused: Element | null, pane: Element, selection: Selection | null): boolean {
  if (selection && !selection.isCollapsed && selection.anchorNode && pane.querySelector(".terminal-scroll")?.contains(selection.anchorNode)) {
    return true;
  }
  if (!focused || focused.closest(".send-input, .live-terminal")) return false;
  return focused.matches("input, textarea, select, [contenteditable=''], [contenteditable='true']");
}

/**
 * Gives the keyboard to the chosen tab whenever a tab is chosen, by any means: a key, a click on
 * the strip, a pane or a card, the palette, a notification. Without it the keys stayed in the
 * tab chosen before, and the next command ran there; at start-up no tab had them at all.
 */
export function useKeyboardFollowsTab(grid: RefObject<HTMLElement | null>): void {
  const selection = useSelectionVersion();
  useEffect(() => {
    // After the event that chose the tab is done: a press on a tab of the strip focuses that
    // button once its own handlers have run.
    const timer = setTimeout(() => {
      const pane = grid.current?.querySelector(".grid-pane-active");
      if (!pane || keepsTheKeyboard(document.activeElement, pane, document.getSelection())) return;
      keyboardTargetIn(pane)?.focus({ preventScroll: true });
    }, 0);
    return () => clearTimeout(timer);
  }, [grid, selection]);
}
