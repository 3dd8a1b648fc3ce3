import { TabManager } from "./tab-manager";

/** This page's tab manager; only the two terminal windows start it with `init`. */
export const tabManager = new TabManager();
