import { useEffect, useEffectEvent } from "react";

/** Control+Shift+A (or Command+Shift+A) anywhere in the window, while `enabled`. */
export function useAttachShortcut(enabled: boolean, onShortcut: () => void): void {
  const handle = useEffectEvent(onShortcut);

  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.shiftKey || !(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "a") return;
      event.preventDefault();
      handle();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [enabled]);
}
