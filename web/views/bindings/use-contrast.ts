import { useCallback, useEffect, useSyncExternalStore } from "react";
import type { ContrastPreference } from "../../state/theme/contrast-preference";
import { useStores } from "./stores-context";

/** The minimum contrast terminal colours are drawn at (1 is off); the choice is read once per page. */
export function useMinimumContrast(): { ratio: number; preference: ContrastPreference } {
  const preference = useStores().contrastPreference;
  useEffect(() => {
    preference.init().catch((error: unknown) => console.warn("Reading the minimum contrast failed", error));
  }, [preference]);
  const subscribe = useCallback((listener: () => void) => preference.subscribe(listener), [preference]);
  const ratio = useSyncExternalStore(subscribe, () => preference.ratio);
  return { ratio, preference };
}
