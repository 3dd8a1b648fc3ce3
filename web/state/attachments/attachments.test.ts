import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../tabs/tab-manager.fixture";
import type { TabManager } from "../tabs/tab-manager";
import type { Tab } from "../tabs/tab-records";
import type { TabSession } from "../tabs/tab-session";
import { attachFiles, attachTerminalsTo, clearAttachments, removeAttachment, toggleAttachmentExpand } from "./attachments";
import { sendCommand } from "../transcript/output-pipeline";

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;
let session: TabSession;

const FILES: Record<string, { name: string; path: string; size_bytes: number; extension: string }> = {
  "notes.md": { name: "notes.md", path: "/home/ann/notes.md", size_bytes: 1536, extension: "md" },
  Makefile: { name: "Makefile", path: "/home/ann/Makefile", size_bytes: 512, extension: "" },
};

beforeEach(async () => {
  ({ fixture, manager, tab, session } = await openMainWindow((f) => {
    f.bridge.answer("stat_file", (args) => {
      const file = FILES[String(args.path)];
      if (!file) throw new Error("No such file or directory (os error 2)");
      return file;
    });
  }));
});

afterEach(() => closeMainWindow(fixture));

describe("attachFiles", () => {
  it("attaches each file in order, skipping with a warning one that cannot be examined", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const version = manager.getTabVersion(tab.id);
    await attachFiles(session, ["notes.md", "missing.txt", "Makefile", "notes.md"]);
    expect(warn).toHaveBeenCalledWith("stat_file failed for", "missing.txt", expect.any(Error));
    expect(tab.attachments).toEqual([
      {
        kind: "file",
        id: expect.any(String),
        path: "/home/ann/notes.md",
        name: "notes.md",
        extension: "md",
        sizeLabel: "1.5K",
        iconEmoji: "📝",
        expanded: false,
      },
      expect.objectContaining({ name: "Makefile", extension: "", sizeLabel: "512B", iconEmoji: "📎" }),
      expect.objectContaining({ name: "notes.md" }),
    ]);
    expect(manager.getTabVersion(tab.id)).toBe(version + 1);
  });

  it("writes a file without an extension with its size alone after the dash", async () => {
    fixture.bridge.foregroundProcesses.set(tab.ptyId, { pid: 9, name: "claude", command_line: "claude", reading_terminal: true });
    await attachFiles(session, ["Makefile"]);
    await sendCommand(session, "go");
    const data = fixture.bridge.callsOf("write_terminal")[0]!.data as string;
    expect(data).toContain("\n- `/home/ann/Makefile` — 512B\n");
  });

  it("asks nothing for a closed tab", async () => {
    const gone = (await manager.createTab("gone"))!;
    const closed = manager.session(gone.id)!;
    await manager.closeTab(gone.id);
    await attachFiles(closed, ["notes.md"]);
    expect(fixture.bridge.callsOf("stat_file")).toEqual([]);
    expect(gone.attachments).toEqual([]);
  });
});

describe("attachTerminalsTo", () => {
  it("adds captures of other tabs in the given order, never of the target itself or unknown tabs", async () => {
    const api = (await manager.createTab("api"))!;
    const web = (await manager.createTab("web"))!;
    attachTerminalsTo(session, [web.id, tab.id, "nope", api.id].map((id) => manager.getTab(id)));
    expect(tab.attachments.map((attachment) => attachment.kind === "terminal" && attachment.sourceTabId)).toEqual([
      web.id,
      api.id,
    ]);
    expect(tab.attachments[0]).toMatchObject({ name: "web", emoji: "🌍", color: web.color, cwd: "~" });
  });

  it("adds nothing when a tab is attached to itself", () => {
    attachTerminalsTo(session, [tab]);
    expect(tab.attachments).toEqual([]);
  });
});

describe("removing and expanding attachments", () => {
  it("toggles, removes and clears attachments by id", async () => {
    await attachFiles(session, ["notes.md", "Makefile"]);
    const [notes, makefile] = tab.attachments;
    toggleAttachmentExpand(session, notes!.id);
    expect(notes!.expanded).toBe(true);
    toggleAttachmentExpand(session, notes!.id);
    expect(notes!.expanded).toBe(false);
    removeAttachment(session, notes!.id);
    expect(tab.attachments).toEqual([makefile]);
    clearAttachments(session);
    expect(tab.attachments).toEqual([]);
  });

  it("still announces a removal of an unknown attachment, but not a toggle", () => {
    const version = manager.getTabVersion(tab.id);
    toggleAttachmentExpand(session, "nope");
    expect(manager.getTabVersion(tab.id)).toBe(version);
    removeAttachment(session, "nope");
    expect(manager.getTabVersion(tab.id)).toBe(version + 1);
  });
});
