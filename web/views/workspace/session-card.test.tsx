// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { TabState } from "../../state/tabs/tab-records";
import { useTabList } from "../bindings/use-tabs";
import { TAB_DRAG_TYPE } from "../shared/drag-types";
import { SessionCard } from "./session-card";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "./workspace.fixture";

let workspace: WorkspaceUnderTest;

afterEach(() => closeWorkspace(workspace));

// The cards as the sidebar lists them.
function CardList() {
  const tabs = useTabList();
  return (
    <div className="sb-card-list">
      {tabs.map((tab) => (
        <SessionCard key={tab.id} tabId={tab.id} canClose={tabs.length > 1} />
      ))}
    </div>
  );
}

async function renderCards(tabCount: number) {
  workspace = await openWorkspace(tabCount);
  renderInWindow(workspace.manager, <CardList />);
  return workspace;
}

function cards(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(".session-card")];
}

function setState(index: number, state: TabState) {
  act(() => {
    workspace.tabs[index]!.state = state;
    workspace.manager.session(workspace.tabs[index]!.id)!.notifyMeta();
  });
}

describe("SessionCard", () => {
  it("shows the name, the directory with its branch, and the status", async () => {
    const { manager, tabs } = await renderCards(1);
    act(() => {
      tabs[0]!.cwd = "~/src/pimlet";
      tabs[0]!.branch = "feature/cards";
      tabs[0]!.state = "error";
      tabs[0]!.exitCode = 2;
      manager.session(tabs[0]!.id)!.notifyMeta();
    });
    const card = cards()[0]!;
    expect(card.querySelector(".tc-name.tc-name-sm")!.textContent).toBe(tabs[0]!.name);
    expect(card.querySelector(".session-card-where")!.textContent).toBe("~/src/pimlet|feature/cards");
    const status = card.querySelector<HTMLElement>(".session-card-status")!;
    expect(status.textContent).toBe("Error (exit 2)");
    expect(status.style.color).toBe("var(--error)");
  });

  it("is tinted with a bar only while its tab is active, and a click selects it", async () => {
    const { manager, tabs } = await renderCards(2);
    const bars = () => cards().map((card) => card.querySelector(".card-bar") !== null);
    expect(bars()).toEqual([false, true]);
    act(() => {
      fireEvent.click(cards()[0]!);
    });
    expect(manager.activeTabId).toBe(tabs[0]!.id);
    expect(bars()).toEqual([true, false]);
  });

  it("carries the tab id and its label when dragged, for copying", async () => {
    const { tabs } = await renderCards(1);
    const data = new Map<string, string>();
    const dataTransfer = { effectAllowed: "none", setData: (type: string, value: string) => data.set(type, value) };
    expect(cards()[0]!.getAttribute("draggable")).toBe("true");
    fireEvent.dragStart(cards()[0]!, { dataTransfer });
    expect(Object.fromEntries(data)).toEqual({
      [TAB_DRAG_TYPE]: tabs[0]!.id,
      "text/plain": `${tabs[0]!.emoji} ${tabs[0]!.name}`,
    });
    expect(dataTransfer.effectAllowed).toBe("copy");
  });

  it.each<[TabState, string]>([
    ["done", "✓"],
    ["error", "dot var(--error)"],
    ["waiting", "dot var(--caution)"],
    ["waitingForPermission", "dot var(--caution)"],
    ["thinking", "none"],
  ])("an inactive card in %s is marked %s", async (state, marker) => {
    await renderCards(2);
    setState(0, state);
    const head = cards()[0]!.querySelector(".session-card-head")!;
    const dot = head.querySelector<HTMLElement>(".count-badge-dot");
    const check = head.querySelector(".session-card-done");
    const shown = check ? check.textContent : dot ? `dot ${dot.style.background}` : "none";
    expect(shown).toBe(marker);
  });

  it("never marks the active card", async () => {
    await renderCards(2);
    setState(1, "done");
    const head = cards()[1]!.querySelector(".session-card-head")!;
    expect(head.querySelector(".session-card-done, .count-badge-dot")).toBeNull();
  });

  it("offers no close control when it may not close", async () => {
    await renderCards(1);
    expect(screen.queryByTitle("Close")).toBeNull();
  });

  it("closes its tab without selecting it", async () => {
    const { manager, tabs } = await renderCards(2);
    const closers = screen.getAllByTitle("Close");
    expect(closers.map((closer) => closer.className)).toEqual(["session-card-close", "session-card-close"]);
    await act(async () => {
      fireEvent.click(closers[0]!);
    });
    expect(manager.tabs.map((tab) => tab.id)).toEqual([tabs[1]!.id]);
    expect(cards()).toHaveLength(1);
  });

  it("renames and recolours its tab without selecting it", async () => {
    const { manager, tabs } = await renderCards(2);
    const card = cards()[0]!;
    act(() => {
      fireEvent.click(card.querySelector(".tc-name")!);
    });
    act(() => {
      const input = card.querySelector<HTMLInputElement>(".tc-name-input")!;
      fireEvent.change(input, { target: { value: "logs" } });
      fireEvent.keyDown(input, { key: "Enter" });
    });
    act(() => {
      fireEvent.click(card.querySelector(".tc-swatch")!);
    });
    act(() => {
      fireEvent.click(document.querySelectorAll(".popover-layer .tc-color-option")[4]!);
    });
    expect(manager.getTab(tabs[0]!.id)).toMatchObject({ name: "logs", color: "#FFB08E" });
    expect(manager.activeTabId).toBe(tabs[1]!.id);
  });
});
