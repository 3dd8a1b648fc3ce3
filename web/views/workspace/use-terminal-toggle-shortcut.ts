import { useEffect } from "react";

/** Ctrl+` (backquote) shows or hides the active pane's live terminal, even while it has the keys. */
export function useTerminalToggleShortcut(active: boolean, toggle: () => void): void {
  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.ctrlKey || event.altKey || event.metaKey || event.code !== "Backquote") return;
      event.preventDefault();
      event.stopPropagation();
      toggle();
    };
    // Captured before the live terminal's own key handling would send it to the program.
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [active, toggle]);
}
