import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { CommandLibrary, COMMAND_ICONS, type SavedCommand } from "./command-library";
import { saveAllStores } from "../stores/stores";

let fake: FakeBridge;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.stubGlobal("localStorage", { getItem: () => "yes", setItem: () => {}, removeItem: () => {} });
});

afterEach(async () => {
  await saveAllStores();
  fake.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function stored(id: string, order: number, fields: Partial<SavedCommand> = {}): SavedCommand {
  return { id, name: id, command: id, description: "", icon: "💻", color: "#000000", pinned: false, folderId: null, order, ...fields };
}

async function libraryWith(commands: unknown[] | undefined, folders: unknown[] = []): Promise<CommandLibrary> {
  fake.seedStore("commands.json", commands === undefined ? { folders } : { commands, folders });
  const library = new CommandLibrary();
  await library.init();
  return library;
}

const names = (commands: SavedCommand[]) => commands.map((command) => command.name);

describe("CommandLibrary.init", () => {
  it("fills a first-start library with the eight presets and saves them", async () => {
    const library = await libraryWith(undefined);
    expect(library.commands.map((command) => command.order)).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
    expect(names(library.pinnedCommands())).toEqual(["Claude", "Auto-approve", "Dev server", "Git pull"]);
    expect(new Set(library.commands.map((command) => command.id)).size).toBe(8);
    expect(library.commands.every((command) => command.folderId === null)).toBe(true);
    await vi.advanceTimersByTimeAsync(300);
    expect((fake.savedFile("commands.json")?.commands as unknown[]).length).toBe(8);
    expect(fake.savedFile("commands.json")?.version).toBe(1);
  });

  it("fills in the fields an older record lacks", async () => {
    const bare = { id: "old", name: "Old", command: "ls", description: "", folderId: null, extra: "kept" };
    const library = await libraryWith([stored("a", 0), stored("b", 1), stored("c", 2), bare]);
    expect(library.commands[3]).toEqual({ ...bare, icon: "⚡", color: "#F995C1", pinned: true, order: 3 });
  });

  it("loads only once per page", async () => {
    const library = await libraryWith([stored("a", 0)]);
    fake.seedStore("commands.json", { commands: [stored("b", 0)] });
    await library.init();
    expect(names(library.commands)).toEqual(["a"]);
  });

  it("runs the legacy migration before reading", async () => {
    const legacy = new Map([["pimlet.commands", JSON.stringify([stored("legacy", 0)])]]);
    vi.stubGlobal("localStorage", {
      getItem: (key: string) => legacy.get(key) ?? null,
      setItem: (key: string, value: string) => legacy.set(key, value),
      removeItem: (key: string) => legacy.delete(key),
    });
    const library = await libraryWith([stored("current", 0)]);
    expect(names(library.commands)).toEqual(["legacy"]);
    expect(legacy.get("pimlet.migrated_to_disk_v1")).toBe("yes");
  });
});

describe("CommandLibrary changes", () => {
  it("gives an added command the count of commands as its order, whatever the gaps", async () => {
    const library = await libraryWith([stored("a", 0), stored("b", 5), stored("c", 9)]);
    library.deleteCommand(library.commands[0]!.id);
    const added = library.addCommand({ name: "new", command: "make", description: "", icon: "🔨", color: "#FF8FA3", pinned: true, folderId: null });
    expect(added.order).toBe(2);
    expect(added.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it("keeps the others' order values when a pinned command is deleted", async () => {
    const library = await libraryWith([stored("a", 0, { pinned: true }), stored("b", 1, { pinned: true }), stored("c", 2)]);
    library.deleteCommand("a");
    expect(names(library.pinnedCommands())).toEqual(["b"]);
    expect(library.commands.map((command) => command.order)).toEqual([1, 2]);
  });

  it.each<[string, string, number, string[]]>([
    ["moving D to order 1 puts it after B", "D", 1, ["A", "B", "D", "C"]],
    ["moving A to order 2 puts it before C", "A", 2, ["B", "A", "C", "D"]],
    ["moving C to order 0 puts it after A, which stood ahead of it", "C", 0, ["A", "C", "B", "D"]],
  ])("reorders stably: %s", async (_name, id, order, expected) => {
    const library = await libraryWith(["A", "B", "C", "D"].map((name, index) => stored(name, index)));
    library.reorderCommand(id, order);
    expect(names(library.commands)).toEqual(expected);
    expect(library.commands.map((command) => command.order)).toEqual([0, 1, 2, 3]);
  });

  it.each<[string, (library: CommandLibrary) => void]>([
    ["updateCommand", (library) => library.updateCommand(stored("missing", 0))],
    ["togglePin", (library) => library.togglePin("missing")],
    ["reorderCommand", (library) => library.reorderCommand("missing", 0)],
  ])("%s with an unknown id changes and announces nothing", async (_name, act) => {
    const library = await libraryWith([stored("a", 0)]);
    const before = library.commands;
    const listener = vi.fn();
    library.subscribe(listener);
    act(library);
    expect(listener).not.toHaveBeenCalled();
    expect(library.commands).toBe(before);
  });

  it("replaces both arrays on every change so views can compare identity", async () => {
    const library = await libraryWith([stored("a", 0)]);
    const commands = library.commands;
    const folders = library.folders;
    library.togglePin("a");
    expect(library.commands).not.toBe(commands);
    expect(library.folders).not.toBe(folders);
    expect(library.commands[0]).toBe(commands[0]);
  });

  it("writes both keys and saves once after a burst of changes", async () => {
    const library = await libraryWith([stored("a", 0)]);
    const folder = library.addFolder("Work");
    library.updateCommand({ ...library.commands[0]!, folderId: folder.id });
    library.togglePin("a");
    await vi.advanceTimersByTimeAsync(300);
    expect(fake.saveCount("commands.json")).toBe(1);
    expect(fake.savedFile("commands.json")).toMatchObject({
      commands: [{ id: "a", folderId: folder.id, pinned: true }],
      folders: [{ id: folder.id, name: "Work" }],
    });
  });

  it("logs a failed write as a command persist failure", async () => {
    const library = await libraryWith([stored("a", 0)]);
    fake.answer("shell.store.set", () => {
      throw "store unavailable";
    });
    library.togglePin("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenCalledWith("Command persist failed", expect.objectContaining({ message: "store unavailable" }));
    expect(library.commands[0]!.pinned).toBe(true);
  });
});

describe("CommandLibrary queries", () => {
  it("selects a folder's commands exactly, by order, ignoring records without folderId", async () => {
    const noFolderKey = { id: "x", name: "x", command: "x", description: "", order: 0 };
    const library = await libraryWith([stored("late", 3), stored("in-f", 0, { folderId: "f" }), stored("early", 1), noFolderKey]);
    expect(names(library.commandsIn(null))).toEqual(["early", "late"]);
    expect(names(library.commandsIn("f"))).toEqual(["in-f"]);
  });
});

describe("CommandLibrary reload", () => {
  it("picks up what another window wrote when library-changed arrives", async () => {
    const library = await libraryWith([stored("a", 0)]);
    const stop = library.followLibraryChanges();
    fake.seedStore("commands.json", { commands: [stored("a", 0), stored("b", 1)], folders: [{ id: "f", name: "New" }] });
    const listener = vi.fn();
    library.subscribe(listener);
    fake.emit("library-changed", null);
    await vi.advanceTimersByTimeAsync(0);
    expect(names(library.commands)).toEqual(["a", "b"]);
    expect(library.folders).toEqual([{ id: "f", name: "New" }]);
    expect(listener).toHaveBeenCalledTimes(1);
    stop();
  });

  it("brings the presets back when every command was deleted", async () => {
    const library = await libraryWith([stored("a", 0)]);
    library.deleteCommand("a");
    await library.reload();
    expect(library.commands).toHaveLength(8);
  });
});

describe("COMMAND_ICONS", () => {
  it("offers 32 distinct icons starting with the default tab emoji", () => {
    expect(COMMAND_ICONS).toHaveLength(32);
    expect(new Set(COMMAND_ICONS).size).toBe(32);
    expect(COMMAND_ICONS[0]).toBe("💻");
  });
});
