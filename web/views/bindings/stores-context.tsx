import { createContext, useContext, type ReactNode } from "react";
import { commandLibrary, type CommandLibrary } from "../../state/library/command-library";
import { contrastPreference, type ContrastPreference } from "../../state/theme/contrast-preference";
import { processMonitor, type ProcessMonitor } from "../../state/processes/process-monitor";
import type { TabManager } from "../../state/tabs/tab-manager";
import { tabManager } from "../../state/tabs/tab-manager-instance";
import { themeStore, type ThemeStore } from "../../state/theme/theme-store";

/** The page's stores; views reach them through this, so a test can hand in its own. */
export interface Stores {
  tabManager: TabManager;
  commandLibrary: CommandLibrary;
  themeStore: ThemeStore;
  processMonitor: ProcessMonitor;
  contrastPreference: ContrastPreference;
}

const pageStores: Stores = { tabManager, commandLibrary, themeStore, processMonitor, contrastPreference };

const StoresContext = createContext<Stores>(pageStores);

export function StoresProvider({ stores, children }: { stores: Partial<Stores>; children: ReactNode }) {
  return <StoresContext.Provider value={{ ...pageStores, ...stores }}>{children}</StoresContext.Provider>;
}

export function useStores(): Stores {
  return useContext(StoresContext);
}
