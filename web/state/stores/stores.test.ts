import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import {
  commandsStore,
  ensureVersion,
  migrateLocalStorage,
  preferencesStore,
  saveAllStores,
  saveNow,
  scheduleSave,
  sessionsStore,
  type LegacyStorage,
} from "./stores";

let fake: FakeBridge;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(async () => {
  await saveAllStores(); // empties this page's pending-save table between tests
  fake.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("scheduleSave", () => {
  it("coalesces two calls 100 ms apart into one save 300 ms after the second", async () => {
    scheduleSave(commandsStore);
    await vi.advanceTimersByTimeAsync(100);
    scheduleSave(commandsStore);
    await vi.advanceTimersByTimeAsync(299);
    expect(fake.saveCount("commands.json")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.saveCount("commands.json")).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(fake.saveCount("commands.json")).toBe(1);
  });

  it("keeps separate timers per store and honours a custom delay", async () => {
    scheduleSave(commandsStore);
    scheduleSave(preferencesStore, 50);
    await vi.advanceTimersByTimeAsync(50);
    expect(fake.saveCount("preferences.json")).toBe(1);
    expect(fake.saveCount("commands.json")).toBe(0);
    await vi.advanceTimersByTimeAsync(250);
    expect(fake.saveCount("commands.json")).toBe(1);
  });

  it("logs a failed save and keeps the values for the next save", async () => {
    await commandsStore.set("commands", [{ id: "a" }]);
    fake.failSaves("commands.json", "Permission denied (os error 13)");
    scheduleSave(commandsStore);
    await vi.advanceTimersByTimeAsync(300);
    expect(warn).toHaveBeenCalledWith("Persistence save failed", expect.objectContaining({ message: "Permission denied (os error 13)" }));
    fake.failSaves("commands.json", null);
    await saveNow(commandsStore);
    expect(fake.savedFile("commands.json")).toEqual({ commands: [{ id: "a" }] });
  });
});

describe("saveNow", () => {
  it("replaces a pending debounced save with one immediate save", async () => {
    scheduleSave(sessionsStore);
    await saveNow(sessionsStore);
    expect(fake.saveCount("sessions.json")).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(fake.saveCount("sessions.json")).toBe(1);
  });

  it("resolves even when the write fails, after logging it", async () => {
    fake.failSaves("sessions.json", "disk full");
    await expect(saveNow(sessionsStore)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("Persistence save failed", expect.anything());
  });
});

describe("saveAllStores", () => {
  it("cancels pending saves and saves each of the three stores exactly once", async () => {
    scheduleSave(commandsStore);
    scheduleSave(preferencesStore);
    await saveAllStores();
    await vi.advanceTimersByTimeAsync(1000);
    expect(["commands.json", "sessions.json", "preferences.json"].map((file) => fake.saveCount(file))).toEqual([1, 1, 1]);
  });

  it("swallows failures without a message", async () => {
    fake.failSaves("sessions.json", "disk full");
    await expect(saveAllStores()).resolves.toBeUndefined();
    expect(warn).not.toHaveBeenCalled();
    expect(fake.saveCount("commands.json")).toBe(1);
  });
});

describe("ensureVersion", () => {
  it.each<[string, Record<string, unknown>, unknown]>([
    ["stamps 1 when the key is absent", {}, 1],
    ["stamps 1 when the key holds null", { version: null }, 1],
    ["keeps another number", { version: 2 }, 2],
    ["keeps a value that is not a number", { version: "x" }, "x"],
  ])("%s", async (_name, stored, expected) => {
    fake.seedStore("preferences.json", stored);
    await ensureVersion(preferencesStore);
    expect(fake.storeValue("preferences.json", "version")).toBe(expected);
    expect(fake.saveCount("preferences.json")).toBe(0);
  });
});

function memoryStorage(entries: Record<string, string>): LegacyStorage & { entries: Map<string, string> } {
  const map = new Map(Object.entries(entries));
  return {
    entries: map,
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
}

describe("migrateLocalStorage", () => {
  const legacyCommands = JSON.stringify([{ id: "c1", name: "Old", command: "ls" }]);
  const legacyFolders = JSON.stringify([{ id: "f1", name: "Work" }]);

  it("moves legacy arrays into commands.json, saves, marks and clears local storage", async () => {
    fake.seedStore("commands.json", { commands: [{ id: "replaced" }] });
    const storage = memoryStorage({ "pimlet.commands": legacyCommands, "pimlet.folders": legacyFolders });
    await migrateLocalStorage(storage);
    expect(fake.savedFile("commands.json")).toEqual({
      commands: [{ id: "c1", name: "Old", command: "ls" }],
      folders: [{ id: "f1", name: "Work" }],
      version: 1,
    });
    expect([...storage.entries]).toEqual([["pimlet.migrated_to_disk_v1", "yes"]]);
  });

  it.each([
    ["the marker is absent", {}],
    ["the marker holds something other than yes", { "pimlet.migrated_to_disk_v1": "no" }],
  ])("runs when %s", async (_name, entries) => {
    await migrateLocalStorage(memoryStorage(entries));
    expect(fake.saveCount("commands.json")).toBe(1);
  });

  it("does nothing once the marker says yes", async () => {
    const storage = memoryStorage({ "pimlet.migrated_to_disk_v1": "yes", "pimlet.commands": legacyCommands });
    await migrateLocalStorage(storage);
    expect(fake.calls).toEqual([]);
    expect(storage.entries.get("pimlet.commands")).toBe(legacyCommands);
  });

  it("leaves the store's keys alone when the legacy keys are absent", async () => {
    fake.seedStore("commands.json", { commands: [{ id: "kept" }], folders: [] });
    await migrateLocalStorage(memoryStorage({}));
    expect(fake.storeValue("commands.json", "commands")).toEqual([{ id: "kept" }]);
  });

  it.each([
    ["an object instead of an array", JSON.stringify({ id: "c1" })],
    ["text that does not parse", "[{"],
    ["an empty text", ""],
  ])("discards legacy commands holding %s but still marks and clears", async (_name, legacy) => {
    fake.seedStore("commands.json", { commands: [{ id: "kept" }] });
    const storage = memoryStorage({ "pimlet.commands": legacy, "pimlet.folders": legacyFolders });
    await migrateLocalStorage(storage);
    expect(fake.storeValue("commands.json", "commands")).toEqual([{ id: "kept" }]);
    expect(fake.storeValue("commands.json", "folders")).toEqual([{ id: "f1", name: "Work" }]);
    expect([...storage.entries]).toEqual([["pimlet.migrated_to_disk_v1", "yes"]]);
    expect(warn).not.toHaveBeenCalled();
  });

  it("leaves local storage untouched when the save fails, so the next start retries", async () => {
    fake.failSaves("commands.json", "Read-only file system (os error 30)");
    const storage = memoryStorage({ "pimlet.commands": legacyCommands });
    await migrateLocalStorage(storage);
    expect(warn).toHaveBeenCalledWith("localStorage migration failed", expect.objectContaining({ message: "Read-only file system (os error 30)" }));
    expect([...storage.entries]).toEqual([["pimlet.commands", legacyCommands]]);
  });

  it("warns instead of throwing when the page has no local storage", async () => {
    await expect(migrateLocalStorage()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("localStorage migration failed", expect.anything());
  });
});
