import { useCallback, useSyncExternalStore } from "react";
import type { ThemePreference, ThemeStore } from "../../state/theme-store";
import { useStores } from "./stores-context";

export function useTheme(): { theme: ThemePreference; store: ThemeStore } {
  const store = useStores().themeStore;
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  const theme = useSyncExternalStore(subscribe, () => store.theme);
  return { theme, store };
}
