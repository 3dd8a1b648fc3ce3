// The three key-value files of the front end and the discipline for saving them. The stores
// themselves live once in the native process; every window reaches the same three through its
// own handles, and this module keeps this window's table of pending debounced saves.
import { storeFile, type StoreFileClient } from "../../platform/store";

export const STORE_VERSION = 1;
export const DEFAULT_SAVE_DELAY_MS = 300;

export interface StoreHandle {
  readonly file: string;
  /** The stored value, or undefined when the key is absent. */
  get(key: string): Promise<unknown>;
  /** Changes the shared in-memory store; the file is written only by a save. */
  set(key: string, value: unknown): Promise<void>;
  save(): Promise<void>;
}

/**
 * The native facility reads a file from disk on its first use and keeps it for every window, so
 * the handle has nothing to open itself: its first call is the open. Calls reach the native side
 * in the order they are made, so a `get` always sees the `set` made before it.
 */
function storeHandle(file: string): StoreHandle {
  const client: StoreFileClient = storeFile(file);
  return {
    file,
    get: (key) => client.get(key),
    set: (key, value) => client.set(key, value),
    save: () => client.save(),
  };
}

export const commandsStore: StoreHandle = storeHandle("commands.json");
export const sessionsStore: StoreHandle = storeHandle("sessions.json");
export const preferencesStore: StoreHandle = storeHandle("preferences.json");

const ALL_STORES: readonly StoreHandle[] = [commandsStore, sessionsStore, preferencesStore];

const pendingSaves = new Map<StoreHandle, ReturnType<typeof setTimeout>>();

function cancelPendingSave(store: StoreHandle): void {
  const timer = pendingSaves.get(store);
  if (timer !== undefined) {
    clearTimeout(timer);
    pendingSaves.delete(store);
  }
}

async function saveAndReport(store: StoreHandle): Promise<void> {
  try {
    await store.save();
  } catch (error) {
    console.warn("Persistence save failed", error);
  }
}

/** Saves the store `delayMs` after the last of a burst of calls; returns at once. */
export function scheduleSave(store: StoreHandle, delayMs: number = DEFAULT_SAVE_DELAY_MS): void {
  cancelPendingSave(store);
  const timer = setTimeout(() => {
    if (pendingSaves.get(store) === timer) pendingSaves.delete(store);
    void saveAndReport(store);
  }, delayMs);
  pendingSaves.set(store, timer);
}

/** Saves at once, replacing a pending debounced save; failures are logged, never passed on. */
export function saveNow(store: StoreHandle): Promise<void> {
  cancelPendingSave(store);
  return saveAndReport(store);
}

/** Flushes all three stores; the window-close path waits for it, so failures are swallowed. */
export async function saveAllStores(): Promise<void> {
  for (const timer of pendingSaves.values()) clearTimeout(timer);
  pendingSaves.clear();
  await Promise.allSettled(ALL_STORES.map((store) => store.save()));
}

/** Stamps the schema version when none is stored; a stored version, whatever it is, stays. */
export async function ensureVersion(store: StoreHandle): Promise<void> {
  const version = await store.get("version");
  if (version === undefined || version === null) await store.set("version", STORE_VERSION);
}

/** The part of the web view's local storage that the migration uses. */
export interface LegacyStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export const LEGACY_MARKER_KEY = "pimlet.migrated_to_disk_v1";
export const LEGACY_COMMANDS_KEY = "pimlet.commands";
export const LEGACY_FOLDERS_KEY = "pimlet.folders";

function legacyArray(text: string | null): unknown[] | null {
  if (text === null || text === "") return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

function pageLocalStorage(): LegacyStorage {
  const storage = (globalThis as { localStorage?: LegacyStorage }).localStorage;
  if (!storage) throw new Error("local storage is not available");
  return storage;
}

/**
 * Moves the command library out of the local storage of an earlier layout, once. Until a run
 * succeeds the marker stays unwritten, so a failed run is repeated at the next start.
 */
export async function migrateLocalStorage(storage?: LegacyStorage): Promise<void> {
  try {
    const legacy = storage ?? pageLocalStorage();
    if (legacy.getItem(LEGACY_MARKER_KEY) === "yes") return;
    const commands = legacyArray(legacy.getItem(LEGACY_COMMANDS_KEY));
    if (commands) await commandsStore.set("commands", commands);
    const folders = legacyArray(legacy.getItem(LEGACY_FOLDERS_KEY));
    if (folders) await commandsStore.set("folders", folders);
    await ensureVersion(commandsStore);
    await commandsStore.save();
    legacy.setItem(LEGACY_MARKER_KEY, "yes");
    legacy.removeItem(LEGACY_COMMANDS_KEY);
    legacy.removeItem(LEGACY_FOLDERS_KEY);
  } catch (error) {
    console.warn("localStorage migration failed", error);
  }
}
