import { useCallback, useSyncExternalStore } from "react";
import type { ResolvedTheme, ThemePreference, ThemeStore } from "../../state/theme/theme-store";
import { useStores } from "./stores-context";

export function useTheme(): { theme: ThemePreference; store: ThemeStore } {
  const store = useStores().themeStore;
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  const theme = useSyncExternalStore(subscribe, () => store.theme);
  return { theme, store };
}

/** The theme the page shows, which also follows the system's switch while "system" is chosen. */
export function useResolvedTheme(): ResolvedTheme {
  const store = useStores().themeStore;
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  return useSyncExternalStore(subscribe, () => store.resolved);
}
