// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HistoryEntry } from "../../platform/commands";
import { CommandLibrary } from "../../state/library/command-library";
import type { TabManager } from "../../state/tabs/tab-manager";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import { StoresProvider } from "../bindings/stores-context";
import { Composer } from "./composer";

let fixture: TabManagerFixture;
let manager: TabManager;
let tabId: string;
/** The shell's history as the native side answers it: newest first, filtered by the query. */
let shellHistory: string[];

beforeEach(async () => {
  shellHistory = ["git status", "make", "ls -la"];
  let tab;
  ({ fixture, manager, tab } = await openMainWindow((f) => {
    f.bridge.answer("read_shell_history", (args): HistoryEntry[] =>
      shellHistory
        .filter((command) => command.toLowerCase().includes(String(args.query).toLowerCase()))
        .slice(0, Number(args.limit))
        .map((command) => ({ command, timestamp: 0 })),
    );
  }));
  tabId = tab.id;
  render(
    <StoresProvider stores={{ tabManager: manager, commandLibrary: new CommandLibrary() }}>
      <Composer tabId={tabId} compact={false} />
    </StoresProvider>,
  );
  await settle();
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
});

async function settle(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

function field(): HTMLTextAreaElement {
  return document.querySelector<HTMLTextAreaElement>("textarea.send-input")!;
}

function type(text: string): void {
  fireEvent.change(field(), { target: { value: text } });
}

/** Sends a command and lets it end, so that the next one is sent too rather than queued. */
async function send(text: string): Promise<void> {
  type(text);
  fireEvent.keyDown(field(), { key: "Enter" });
  await settle();
  const tab = manager.getTab(tabId)!;
  act(() => {
    tab.state = "idle";
    manager.session(tabId)!.notifyMeta();
  });
}

/** Presses a key in the composer; answers whether the field kept the key for itself. */
function press(key: string, modifiers: { ctrlKey?: boolean; shiftKey?: boolean } = {}): boolean {
  return fireEvent.keyDown(field(), { key, ...modifiers });
}

function searchInput(): HTMLInputElement | null {
  return document.querySelector<HTMLInputElement>(".recall-search-input");
}

function searchRows(): string[] {
  return [...document.querySelectorAll(".recall-search-row")].map((row) => row.textContent ?? "");
}

function selectedRow(): string | null {
  return document.querySelector(".recall-search-row.selected")?.textContent ?? null;
}

describe("Up and Down in the composer", () => {
  it("walk the tab's commands newest first, then the shell's history, and back to the draft", async () => {
    await send("echo one");
    await send("make");
    await send("echo two");
    type("ec");
    const shown: string[] = [];
    for (let step = 0; step < 6; step++) {
      press("ArrowUp");
      shown.push(field().value);
    }
    expect(shown).toEqual(["echo two", "make", "echo one", "git status", "ls -la", "ls -la"]);
    expect(field().selectionStart).toBe("ls -la".length);
    for (let step = 0; step < 4; step++) press("ArrowDown");
    expect(field().value).toBe("echo two");
    press("ArrowDown");
    expect(field().value).toBe("ec");
    // Back at the draft, Down is the field's again.
    expect(press("ArrowDown")).toBe(true);
  });

  it("move the caret instead while it is not on the first line (Up) or the last line (Down)", async () => {
    await send("echo one");
    type("first\nsecond");
    field().setSelectionRange(8, 8);
    expect(press("ArrowUp")).toBe(true);
    expect(field().value).toBe("first\nsecond");
    field().setSelectionRange(2, 2);
    expect(press("ArrowDown")).toBe(true);
    expect(press("ArrowUp", { shiftKey: true })).toBe(true);
    expect(press("ArrowUp")).toBe(false);
    expect(field().value).toBe("echo one");
  });

  it("start again from an edited recall, which Down gives back", async () => {
    await send("make");
    await send("echo two");
    press("ArrowUp");
    type("echo two three");
    press("ArrowUp");
    expect(field().value).toBe("echo two");
    press("ArrowDown");
    expect(field().value).toBe("echo two three");
  });

  it("reach what a shell has just written to its history file", async () => {
    shellHistory = ["cargo build", ...shellHistory];
    act(() => fixture.bridge.emit("shell-history-changed"));
    await settle();
    press("ArrowUp");
    expect(field().value).toBe("cargo build");
  });
});

describe("Ctrl+R in the composer", () => {
  it("searches the tab's commands and the shell's history as typed, and puts the chosen one in the composer", async () => {
    await send("make deploy");
    type("draft");
    expect(press("r", { ctrlKey: true })).toBe(false);
    await settle();
    expect(document.activeElement).toBe(searchInput());
    expect(searchRows()).toEqual(["make deploy", "git status", "make", "ls -la"]);

    fireEvent.change(searchInput()!, { target: { value: "MAK" } });
    await settle();
    expect(searchRows()).toEqual(["make deploy", "make"]);
    expect(selectedRow()).toBe("make deploy");
    fireEvent.keyDown(searchInput()!, { key: "r", ctrlKey: true });
    expect(selectedRow()).toBe("make");
    fireEvent.keyDown(searchInput()!, { key: "ArrowDown" });
    expect(selectedRow()).toBe("make");
    fireEvent.keyDown(searchInput()!, { key: "ArrowUp" });
    fireEvent.keyDown(searchInput()!, { key: "ArrowDown" });
    fireEvent.keyDown(searchInput()!, { key: "Enter" });
    expect(searchInput()).toBeNull();
    expect(field().value).toBe("make");
    expect(document.activeElement).toBe(field());
    // The chosen command waits in the composer; nothing was sent.
    expect(fixture.bridge.callsOf("write_terminal")).toHaveLength(1);
  });

  it("closes on Escape and leaves the draft as it was", async () => {
    type("draft");
    press("r", { ctrlKey: true });
    await settle();
    fireEvent.change(searchInput()!, { target: { value: "git" } });
    await settle();
    fireEvent.keyDown(searchInput()!, { key: "Escape" });
    expect(searchInput()).toBeNull();
    expect(field().value).toBe("draft");
    expect(document.activeElement).toBe(field());
  });

  it("puts a clicked command in the composer", async () => {
    press("r", { ctrlKey: true });
    await settle();
    fireEvent.click(screen.getByText("ls -la"));
    expect(field().value).toBe("ls -la");
  });
});
