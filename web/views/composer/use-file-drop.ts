import { useEffect, useEffectEvent } from "react";
import { onFileDrop, type FileDropEvent } from "../../platform/windows";

/** Follows files dragged over the window while `enabled`; without the notification it does nothing. */
export function useFileDrop(enabled: boolean, onEvent: (event: FileDropEvent) => void): void {
  const handle = useEffectEvent(onEvent);

  useEffect(() => {
    if (!enabled) return;
    let unsubscribe: (() => void) | null = null;
    try {
      unsubscribe = onFileDrop((event) => handle(event));
    } catch (error) {
      console.warn("File drop listener failed", error);
    }
    return () => unsubscribe?.();
  }, [enabled]);
}
