// @vitest-environment jsdom
import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { closeSidebar, flush, openSidebar, savedCommand, showLibraryPage, type SidebarUnderTest } from "./sidebar.fixture";

let under: SidebarUnderTest;
afterEach(() => closeSidebar(under));

const rowNames = (container: ParentNode = document) =>
  [...container.querySelectorAll(".sb-command-row .sb-command-name")].map((name) => name.textContent);
const writes = () => under.fixture.bridge.callsOf("write_terminal");

describe("Commands section", () => {
  it("lists the loose commands in order, then the folders holding their own commands", async () => {
    under = await openSidebar({
      commands: [
        savedCommand("deploy", { folderId: "ops", order: 0 }),
        savedCommand("lint", { order: 2 }),
        savedCommand("test", { order: 1 }),
      ],
      folders: [{ id: "ops", name: "Ops" }, { id: "empty", name: "Scratch" }],
    });
    await showLibraryPage();
    const folders = [...document.querySelectorAll<HTMLDetailsElement>("details.sb-folder")];
    expect(folders.map((folder) => folder.querySelector("summary.sb-folder-header")?.textContent)).toEqual(["Ops", "Scratch"]);
    expect(folders.every((folder) => !folder.open)).toBe(true);
    expect(rowNames(folders[0]!)).toEqual(["deploy"]);
    expect(rowNames(folders[1]!)).toEqual([]);
    expect(rowNames()).toEqual(["test", "lint", "deploy"]);
  });

  it("shows the folders rather than the empty line when only empty folders remain", async () => {
    under = await openSidebar({ commands: [savedCommand("only")], folders: [{ id: "f", name: "Empty" }] });
    await showLibraryPage();
    act(() => under.library.deleteCommand("only"));
    expect(screen.getByText("Empty")).toBeTruthy();
    expect(screen.queryByText("No saved commands yet")).toBeNull();
  });

  it("says so when there are neither commands nor folders", async () => {
    under = await openSidebar({ commands: [savedCommand("only")] });
    await showLibraryPage();
    act(() => under.library.deleteCommand("only"));
    expect(screen.getByText("No saved commands yet")).toBeTruthy();
  });

  it("shows the description only when there is one", async () => {
    under = await openSidebar({ commands: [savedCommand("a", { description: "Does a" }), savedCommand("b", { order: 1 })] });
    await showLibraryPage();
    expect([...document.querySelectorAll(".sb-command-desc")].map((desc) => desc.textContent)).toEqual(["Does a"]);
  });

  it("sends a command to the active tab at once, even while the tab is busy", async () => {
    under = await openSidebar({ commands: [savedCommand("status", { command: "git status" })] });
    await showLibraryPage();
    act(() => {
      under.tab.state = "working";
      under.manager.session(under.tab.id)!.notifyMeta();
    });
    fireEvent.click(screen.getByText("status"));
    await flush();
    expect(writes()).toEqual([{ id: "pty-1", data: "git status\n" }]);
    expect(under.tab.queue).toEqual([]);
  });

  it("pins and unpins without running the command", async () => {
    under = await openSidebar({ commands: [savedCommand("a", { pinned: false })] });
    await showLibraryPage();
    const pin = screen.getByTitle("Pin as quick action");
    fireEvent.click(pin);
    expect(under.library.commands[0]!.pinned).toBe(true);
    expect(pin.className).toBe("sb-command-pin active");
    expect(pin.title).toBe("Unpin from terminals");
    fireEvent.click(pin);
    expect(under.library.commands[0]!.pinned).toBe(false);
    await flush();
    expect(writes()).toEqual([]);
  });

  it("opens the editor window for the command from its edit button", async () => {
    under = await openSidebar({ commands: [savedCommand("a")] });
    await showLibraryPage();
    fireEvent.click(screen.getByTitle("Edit"));
    await flush();
    expect(under.fixture.bridge.windows.has("edit-command-a")).toBe(true);
    expect(writes()).toEqual([]);
  });

  it("deletes in two clicks, and leaving the armed button disarms it", async () => {
    under = await openSidebar({ commands: [savedCommand("a"), savedCommand("b", { order: 1 })] });
    await showLibraryPage();
    const row = screen.getByText("a").closest(".sb-command-row") as HTMLElement;
    const remove = within(row).getByTitle("Delete");
    fireEvent.click(remove);
    expect(remove.textContent).toBe("🗑");
    expect(remove.className).toBe("sb-command-delete confirming");
    expect(remove.title).toBe("Click again to confirm");
    fireEvent.mouseLeave(remove);
    expect(remove.textContent).toBe("×");
    fireEvent.click(remove);
    expect(rowNames()).toEqual(["a", "b"]);
    fireEvent.click(remove);
    expect(rowNames()).toEqual(["b"]);
    await flush();
    expect(writes()).toEqual([]);
  });
});

describe("History list", () => {
  const nowMs = Date.UTC(2026, 5, 1, 12, 0, 0);
  const nowSecs = nowMs / 1000;
  const searches = () => under.fixture.bridge.callsOf("read_shell_history");

  it("searches once when the page opens and shows each entry's age", async () => {
    under = await openSidebar({
      history: [
        { command: "git push", timestamp: nowSecs - 30 },
        { command: "make", timestamp: nowSecs - 7200 },
        { command: "ls", timestamp: 0 },
      ],
    });
    vi.setSystemTime(nowMs);
    await showLibraryPage();
    expect(searches()).toEqual([{ query: "", limit: 50 }]);
    const rows = [...document.querySelectorAll(".sb-history-row")];
    expect(rows.map((row) => row.querySelector(".sb-history-cmd")?.textContent)).toEqual(["git push", "make", "ls"]);
    expect(rows.map((row) => row.querySelector(".sb-history-time")?.textContent ?? null)).toEqual(["now", "2h", null]);
  });

  it("searches only for the last query typed within 150 ms", async () => {
    under = await openSidebar();
    await showLibraryPage();
    const field = screen.getByPlaceholderText("Search history...");
    fireEvent.change(field, { target: { value: "gi" } });
    await flush(100);
    fireEvent.change(field, { target: { value: "git" } });
    await flush(149);
    expect(searches()).toHaveLength(1);
    await flush(1);
    expect(searches()).toEqual([
      { query: "", limit: 50 },
      { query: "git", limit: 50 },
    ]);
  });

  it("searches again for the same query when a shell writes its history file", async () => {
    under = await openSidebar({ history: [{ command: "make", timestamp: 0 }] });
    await showLibraryPage();
    fireEvent.change(screen.getByPlaceholderText("Search history..."), { target: { value: "ma" } });
    await flush(150);
    under.historyAnswer = [{ command: "make deploy", timestamp: 0 }, { command: "make", timestamp: 0 }];
    act(() => under.fixture.bridge.emit("shell-history-changed"));
    await flush(150);
    expect(searches().slice(-1)).toEqual([{ query: "ma", limit: 50 }]);
    expect(searches()).toHaveLength(3);
    const rows = [...document.querySelectorAll(".sb-history-row .sb-history-cmd")];
    expect(rows.map((row) => row.textContent)).toEqual(["make deploy", "make"]);
  });

  it("shows No history when the search fails", async () => {
    under = await openSidebar();
    under.fixture.bridge.answer("read_shell_history", () => {
      throw "no history file";
    });
    await showLibraryPage();
    expect(screen.getByText("No history")).toBeTruthy();
  });

  it("runs an entry in the active tab when clicked", async () => {
    under = await openSidebar({ history: [{ command: "npm test", timestamp: 0 }] });
    await showLibraryPage();
    fireEvent.click(screen.getByText("npm test"));
    await flush();
    expect(writes()).toEqual([{ id: "pty-1", data: "npm test\n" }]);
  });

  it("starts empty again after switching pages", async () => {
    under = await openSidebar({ history: [{ command: "npm test", timestamp: 0 }] });
    await showLibraryPage();
    fireEvent.change(screen.getByPlaceholderText("Search history..."), { target: { value: "npm" } });
    fireEvent.click(screen.getByRole("button", { name: /Sessions/ }));
    await showLibraryPage();
    expect((screen.getByPlaceholderText("Search history...") as HTMLInputElement).value).toBe("");
  });
});
