// @vitest-environment jsdom
// The tab strip and the session list as the keyboard reaches them.
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { SessionCardList as CardList } from "../sidebar/session-card-list";
import { TabBar } from "./tab-bar";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "./workspace.fixture";

let workspace: WorkspaceUnderTest;

afterEach(() => closeWorkspace(workspace));

async function settle() {
  await act(async () => {
    await Promise.resolve();
  });
}

const names = () => workspace.manager.tabs.map((tab) => tab.name);

describe("the tab strip from the keyboard", () => {
  it("is one Tab stop whose arrows move along the tabs, Enter selects and Delete closes", async () => {
    workspace = await openWorkspace(3);
    renderInWindow(workspace.manager, <TabBar />);
    const tabs = () => screen.getAllByRole("tab");
    expect(screen.getByRole("tablist", { name: "Terminals" })).toBeTruthy();
    // Only the active (last created) tab is in the Tab order.
    expect(tabs().map((tab) => tab.tabIndex)).toEqual([-1, -1, 0]);
    expect(tabs().map((tab) => tab.getAttribute("aria-selected"))).toEqual(["false", "false", "true"]);

    tabs()[2]!.focus();
    fireEvent.keyDown(tabs()[2]!, { key: "ArrowRight" });
    expect(document.activeElement).toBe(tabs()[0]);
    fireEvent.keyDown(tabs()[0]!, { key: "End" });
    expect(document.activeElement).toBe(tabs()[2]);
    fireEvent.keyDown(tabs()[2]!, { key: "ArrowLeft" });
    expect(document.activeElement).toBe(tabs()[1]);
    // A button: Enter clicks it.
    act(() => tabs()[1]!.click());
    expect(workspace.manager.activeTabId).toBe(workspace.tabs[1]!.id);
    expect(tabs()[1]!.tabIndex).toBe(0);

    fireEvent.keyDown(tabs()[1]!, { key: "Delete" });
    await settle();
    expect(names()).toEqual([workspace.tabs[0]!.name, workspace.tabs[2]!.name]);
  });

  it("does not close the last tab on Delete", async () => {
    workspace = await openWorkspace(1);
    renderInWindow(workspace.manager, <TabBar />);
    fireEvent.keyDown(screen.getByRole("tab"), { key: "Delete" });
    await settle();
    expect(workspace.manager.tabs).toHaveLength(1);
  });
});

describe("session cards from the keyboard", () => {
  it("are focusable list items named by their tab: Enter selects, arrows move, Delete closes", async () => {
    workspace = await openWorkspace(3);
    renderInWindow(workspace.manager, <CardList />);
    const cards = () => screen.getAllByRole("listitem");
    expect(cards().map((card) => card.tabIndex)).toEqual([0, 0, 0]);
    expect(cards()[0]!.getAttribute("aria-label")).toMatch(new RegExp(`${workspace.tabs[0]!.name}, `));

    cards()[0]!.focus();
    fireEvent.keyDown(cards()[0]!, { key: "Enter" });
    expect(workspace.manager.activeTabId).toBe(workspace.tabs[0]!.id);
    expect(cards()[0]!.getAttribute("aria-current")).toBe("true");

    fireEvent.keyDown(cards()[0]!, { key: "ArrowDown" });
    expect(document.activeElement).toBe(cards()[1]);
    fireEvent.keyDown(cards()[1]!, { key: " " });
    expect(workspace.manager.activeTabId).toBe(workspace.tabs[1]!.id);

    fireEvent.keyDown(cards()[1]!, { key: "Delete" });
    await settle();
    expect(names()).toEqual([workspace.tabs[0]!.name, workspace.tabs[2]!.name]);
    expect(screen.getAllByRole("button", { name: /^Close / })).toHaveLength(2);
  });

  // Guards the keyboard's way to reorder tabs: the tab must move in the manager (so the strip,
  // the panes and the saved order follow), the focus must stay on the moved card although React
  // moves its node, and the new place must be said, since nothing else tells a screen reader.
  it("move their tab with Alt and an arrow, keep the focus on the moved card and say its new place", async () => {
    workspace = await openWorkspace(3);
    renderInWindow(workspace.manager, <CardList />);
    const [a, b, c] = workspace.tabs.map((tab) => tab.name);
    const cards = () => screen.getAllByRole("listitem");
    const focusedName = () => document.activeElement!.getAttribute("aria-label")!.split(", ")[0];
    const status = screen.getByRole("status");
    expect(cards()[0]!.getAttribute("aria-keyshortcuts")).toBe("Alt+ArrowUp Alt+ArrowDown");

    cards()[0]!.focus();
    fireEvent.keyDown(cards()[0]!, { key: "ArrowDown", altKey: true });
    expect(names()).toEqual([b, a, c]);
    expect(focusedName()).toContain(a);
    expect(status.textContent).toBe(`Moved ${a} to position 2 of 3`);

    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown", altKey: true });
    expect(names()).toEqual([b, c, a]);
    expect(document.activeElement).toBe(cards()[2]);
    expect(status.textContent).toBe(`Moved ${a} to position 3 of 3`);

    // At the end it stays, and the last announcement is not repeated as if it had moved.
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown", altKey: true });
    expect(names()).toEqual([b, c, a]);
    expect(document.activeElement).toBe(cards()[2]);

    fireEvent.keyDown(cards()[1]!, { key: "ArrowUp", altKey: true });
    expect(names()).toEqual([c, b, a]);
    expect(status.textContent).toBe(`Moved ${c} to position 1 of 3`);
    // Moving is no selection.
    expect(workspace.manager.activeTabId).toBe(workspace.tabs[2]!.id);
  });

  it("renames from the keyboard without selecting: Enter on the name, type, Enter; the focus returns to the name", async () => {
    workspace = await openWorkspace(2);
    renderInWindow(workspace.manager, <CardList />);
    const first = workspace.tabs[0]!;
    const name = screen.getByRole("button", { name: `Rename ${first.name}` });
    name.focus();
    fireEvent.keyDown(name, { key: "Enter" });
    const field = screen.getByRole("textbox", { name: "Name" });
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "logs" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(workspace.manager.getTab(first.id)!.name).toBe("logs");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Rename logs" }));
    expect(workspace.manager.activeTabId).toBe(workspace.tabs[1]!.id);
  });

  it("picks a colour from the keyboard: arrows through the swatches, Escape back to the swatch", async () => {
    workspace = await openWorkspace(2);
    renderInWindow(workspace.manager, <CardList />);
    const swatch = screen.getAllByRole("button", { name: /^Color: / })[0]!;
    act(() => swatch.click());
    const options = () => screen.getAllByRole("menuitemradio");
    expect(options()).toHaveLength(10);
    expect(document.activeElement).toBe(options().find((option) => option.getAttribute("aria-checked") === "true"));
    const start = options().indexOf(document.activeElement as HTMLElement);
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(options().indexOf(document.activeElement as HTMLElement)).toBe((start + 5) % 10);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryAllByRole("menuitemradio")).toHaveLength(0);
    expect(document.activeElement).toBe(swatch);

    act(() => swatch.click());
    act(() => screen.getByRole("menuitemradio", { name: "Mint" }).click());
    expect(workspace.manager.getTab(workspace.tabs[0]!.id)!.color).toBe("#86E0B8");
  });
});
