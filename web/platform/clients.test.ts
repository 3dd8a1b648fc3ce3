import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { closeTerminal, createTerminalIn, listTerminals, readShellHistory, statFile } from "./commands";
import { openFileDialog } from "./dialog";
import { emitToAllWindows, listenEvent } from "./events";
import { installFakeBridge, type FakeBridge } from "./fake-bridge";
import { storeFile } from "./store";
import { closeCurrentWindow, createWindow, onCloseRequested, onFileDrop, windowExists, type FileDropEvent } from "./windows";

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
});
afterEach(() => fake.uninstall());

describe("command clients", () => {
  it("send the argument keys the native dispatcher reads", async () => {
    fake.answer("create_terminal_in", () => "t-1").answer("read_shell_history", () => []).answer("close_terminal", () => null);
    await createTerminalIn(null);
    await readShellHistory("git", 50);
    await closeTerminal("t-1");
    expect(fake.calls).toEqual([
      { cmd: "create_terminal_in", args: { cwd: null } },
      { cmd: "read_shell_history", args: { query: "git", limit: 50 } },
      { cmd: "close_terminal", args: { id: "t-1" } },
    ]);
  });

  it("list the live terminals with their directories and shells, without arguments", async () => {
    fake.terminals = [
      { id: "t-1", cwd: "/home/ada/src", shell: "zsh" },
      { id: "t-2", cwd: null, shell: "bash" },
    ];
    expect(await listTerminals()).toEqual([
      { id: "t-1", cwd: "/home/ada/src", shell: "zsh" },
      { id: "t-2", cwd: null, shell: "bash" },
    ]);
    expect(fake.calls).toEqual([{ cmd: "list_terminals", args: {} }]);
  });

  it("pass the native error text through", async () => {
    fake.answer("stat_file", () => {
      throw "No such file or directory (os error 2)";
    });
    await expect(statFile("/missing")).rejects.toThrow("No such file or directory (os error 2)");
  });
});

describe("store client", () => {
  it("reads an absent key as undefined and a stored null as null", async () => {
    const store = storeFile("sessions.json");
    await store.set("activeTabId", null);
    expect(await store.get("activeTabId")).toBeNull();
    expect(await store.get("tabs")).toBeUndefined();
    expect(await store.keys()).toEqual(["activeTabId"]);
    await store.delete("activeTabId");
    expect(await store.keys()).toEqual([]);
  });

  it("writes the file only on save and reports a failed save", async () => {
    const store = storeFile("commands.json");
    await store.set("commands", [{ id: "a" }]);
    expect(fake.savedFile("commands.json")).toBeNull();
    await store.save();
    expect(fake.savedFile("commands.json")).toEqual({ commands: [{ id: "a" }] });
    fake.failSaves("commands.json", "No space left on device (os error 28)");
    await expect(store.save()).rejects.toThrow("No space left on device (os error 28)");
    expect(fake.saveCount("commands.json")).toBe(2);
  });
});

describe("event clients", () => {
  it("broadcast through the bus and hear their own broadcast", async () => {
    const heard: unknown[] = [];
    listenEvent("pimlet:tab-count", (payload) => heard.push(payload));
    await emitToAllWindows("pimlet:tab-count", { source: "main", count: 3 });
    expect(heard).toEqual([{ source: "main", count: 3 }]);
    expect(fake.callsOf("shell.events.emit")).toEqual([{ event: "pimlet:tab-count", payload: { source: "main", count: 3 } }]);
  });
});

describe("window clients", () => {
  it("refuse a second window with a label in use", async () => {
    const options = { label: "settings", url: "index.html?window=settings", title: "Settings", width: 600, height: 500 };
    await createWindow(options);
    expect(await windowExists("settings")).toBe(true);
    await expect(createWindow(options)).rejects.toThrow("already exists");
  });

  it("deliver close requests and file drops to their handlers", async () => {
    let requests = 0;
    const drops: FileDropEvent[] = [];
    onCloseRequested(() => requests++);
    onFileDrop((event) => drops.push(event));
    fake.emit("pimlet:close-requested", null);
    fake.emit("pimlet:file-drop", { type: "drop", paths: ["/tmp/a.txt"], x: 10, y: 20 });
    await closeCurrentWindow();
    expect(requests).toBe(1);
    expect(drops).toEqual([{ type: "drop", paths: ["/tmp/a.txt"], x: 10, y: 20 }]);
    expect(fake.closeCount).toBe(1);
  });
});

describe("openFileDialog", () => {
  it.each<[string | string[] | null, string[]]>([
    [null, []],
    ["/home/u/a.txt", ["/home/u/a.txt"]],
    [["/a", "/b"], ["/a", "/b"]],
  ])("turns the answer %j into a list of paths", async (answer, paths) => {
    fake.dialogAnswer = answer;
    expect(await openFileDialog({ title: "Attach files", multiple: true })).toEqual(paths);
    expect(fake.callsOf("shell.dialog.open")).toEqual([{ title: "Attach files", multiple: true, directory: false }]);
  });
});
