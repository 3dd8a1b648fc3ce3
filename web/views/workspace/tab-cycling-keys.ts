import { useEffect } from "react";
import { selectTabBeside } from "../bindings/tab-actions";
import { useTabManager } from "../bindings/use-tabs";

/**
 * The keys that move between tabs in browsers and terminals: Ctrl+Tab and Ctrl+PageDown to the
 * next, Ctrl+Shift+Tab and Ctrl+PageUp to the previous. Answers the step, or null for any other key.
 */
export function tabStepFor(
  event: Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">,
): 1 | -1 | null {
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  // With Shift, X sends Tab as ISO_Left_Tab, which WebKit names "Unidentified": its code is Tab.
  if (event.key === "Tab" || event.code === "Tab") return event.shiftKey ? -1 : 1;
  if (event.shiftKey) return null;
  if (event.key === "PageDown") return 1;
  if (event.key === "PageUp") return -1;
  return null;
}

/**
 * Moves between the window's tabs on those keys, wherever the focus is. A live terminal has them
 * too, as in the terminals that have tabs: a program gets nothing from Ctrl+Tab that Tab does not
 * send, and leaving it must not need the mouse.
 */
export function useTabCyclingKeys(): void {
  const manager = useTabManager();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const step = tabStepFor(event);
      if (step === null) return;
      event.preventDefault();
      event.stopPropagation();
      selectTabBeside(manager, step);
    };
    // Captured before a live terminal would send the key to its program.
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [manager]);
}
