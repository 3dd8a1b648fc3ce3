// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { TabState } from "../../state/tabs/tab-records";
import { TabBar } from "./tab-bar";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "./workspace.fixture";

let workspace: WorkspaceUnderTest;

afterEach(() => closeWorkspace(workspace));

async function renderBar(tabCount: number) {
  workspace = await openWorkspace(tabCount);
  const view = renderInWindow(workspace.manager, <TabBar />);
  return { ...workspace, bar: view.container.querySelector<HTMLElement>(".tab-bar")! };
}

function items(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(".tab-item")];
}

/** What the page asked the window to do; look-ups (its label, whether a window exists) leave it alone. */
function windowCalls(): string[] {
  const lookUps = new Set(["shell.window.current", "shell.window.exists"]);
  return workspace.fixture.bridge.calls.map((call) => call.cmd).filter((cmd) => cmd.startsWith("shell.window.") && !lookUps.has(cmd));
}

async function settle() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe("TabBar layout", () => {
  it("holds the title-bar spacer, one item per tab in order and the new-terminal button", async () => {
    const { bar, tabs, manager } = await renderBar(3);
    expect([...bar.children].map((child) => child.className)).toEqual(["tab-bar-left", "tab-list", "tab-actions"]);
    expect(items().map((item) => item.querySelector(".tab-name")!.textContent)).toEqual(
      tabs.map((tab) => `${tab.emoji} ${tab.name}`),
    );
    expect(items().map((item) => item.classList.contains("active"))).toEqual(
      tabs.map((tab) => tab.id === manager.activeTabId),
    );
  });

  it("selects a tab on the press of the primary button, but not on a press of its close mark or another button", async () => {
    const { manager, tabs } = await renderBar(3);
    act(() => {
      fireEvent.mouseDown(items()[0]!, { button: 2 });
    });
    expect(manager.activeTabId).toBe(tabs[2]!.id);
    fireEvent.mouseEnter(items()[1]!);
    act(() => {
      fireEvent.mouseDown(items()[1]!.querySelector(".tab-close")!, { button: 0 });
    });
    expect(manager.activeTabId).toBe(tabs[2]!.id);
    act(() => {
      fireEvent.mouseDown(items()[0]!.querySelector(".tab-name")!, { button: 0 });
    });
    expect(manager.activeTabId).toBe(tabs[0]!.id);
    expect(items()[0]!.classList.contains("active")).toBe(true);
  });

  it("selects a tab when its item is clicked", async () => {
    const { manager, tabs } = await renderBar(2);
    act(() => {
      fireEvent.click(items()[0]!);
    });
    expect(manager.activeTabId).toBe(tabs[0]!.id);
    expect(items()[0]!.classList.contains("active")).toBe(true);
  });
});

describe("TabBar new-terminal button", () => {
  it("opens a terminal while the window has room", async () => {
    const { manager } = await renderBar(1);
    const plus = screen.getByTitle("New Terminal (Ctrl+Shift+T)");
    expect(plus.textContent).toBe("+");
    expect((plus as HTMLButtonElement).disabled).toBe(false);
    await act(async () => {
      fireEvent.click(plus);
    });
    await settle();
    expect(manager.tabs).toHaveLength(2);
    expect(items()).toHaveLength(2);
  });

  // Guards a "+" that said "Maximum 12 terminals" at six while the menu opened a seventh.
  it("stays enabled at six, where a new tab opens in the overflow window", async () => {
    const { manager } = await renderBar(6);
    const plus = screen.getByTitle("New Terminal (Ctrl+Shift+T)") as HTMLButtonElement;
    expect(plus.disabled).toBe(false);
    await act(async () => {
      fireEvent.click(plus);
    });
    await settle();
    expect(manager.tabs).toHaveLength(6);
    expect(workspace.fixture.overflowOpens).toBe(1);
  });

  it("is disabled with the limit as its tooltip once both windows hold twelve, and the refusal is said", async () => {
    const { manager } = await renderBar(6);
    act(() => workspace.fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 6 }));
    const plus = screen.getByTitle("Maximum 12 terminals") as HTMLButtonElement;
    expect(plus.disabled).toBe(true);
    expect(screen.queryByTitle("New Terminal (Ctrl+Shift+T)")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe("");
    await act(async () => {
      await manager.createTab();
    });
    expect(screen.getByRole("status").textContent).toBe("Maximum 12 terminals");
  });
});

describe("TabBar way to the other window", () => {
  it("shows the overflow window's tab count in the main window and raises that window on a click", async () => {
    await renderBar(6);
    expect(document.querySelector(".tab-other-window")).toBeNull();
    act(() => workspace.fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 2 }));
    const button = document.querySelector<HTMLButtonElement>(".tab-other-window")!;
    expect(button.textContent).toBe("⧉2");
    expect(button.title).toBe("2 more terminals in the other window: show it");
    workspace.fixture.bridge.windows.set("overflow", { label: "overflow", url: "", title: "", width: 1, height: 1 });
    await act(async () => {
      fireEvent.click(button);
    });
    await settle();
    expect(workspace.fixture.bridge.focused).toEqual(["overflow"]);
    act(() => workspace.fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 0 }));
    expect(document.querySelector(".tab-other-window")).toBeNull();
  });
});

describe("TabBar close controls", () => {
  it("offers no close control with a single tab, even under the pointer", async () => {
    await renderBar(1);
    fireEvent.mouseEnter(items()[0]!);
    expect(document.querySelector(".tab-close")).toBeNull();
  });

  it("shows close on the active item always and on others only while hovered", async () => {
    await renderBar(2);
    const [inactive, active] = items();
    expect(active!.querySelector(".tab-close")?.textContent).toBe("×");
    expect(inactive!.querySelector(".tab-close")).toBeNull();
    fireEvent.mouseEnter(inactive!);
    expect(inactive!.querySelector(".tab-close")).not.toBeNull();
    fireEvent.mouseLeave(inactive!);
    expect(inactive!.querySelector(".tab-close")).toBeNull();
  });

  it("closes the tab without selecting it", async () => {
    const { manager, tabs } = await renderBar(3);
    const first = items()[0]!;
    fireEvent.mouseEnter(first);
    await act(async () => {
      fireEvent.click(first.querySelector(".tab-close")!);
    });
    await settle();
    expect(manager.tabs.map((tab) => tab.id)).toEqual([tabs[1]!.id, tabs[2]!.id]);
    expect(manager.activeTabId).toBe(tabs[2]!.id);
    expect(items()).toHaveLength(2);
  });
});

describe("TabBar attention markers", () => {
  it.each<[TabState, string | null]>([
    ["done", "var(--success)"],
    ["error", "var(--error)"],
    ["waiting", "var(--caution)"],
    ["waitingForPermission", "var(--caution)"],
    ["working", null],
    ["idle", null],
  ])("an inactive tab in %s shows the dot %s", async (state, color) => {
    const { manager, tabs } = await renderBar(2);
    act(() => {
      tabs[0]!.state = state;
      manager.session(tabs[0]!.id)!.notifyMeta();
    });
    const dot = items()[0]!.querySelector<HTMLElement>(".count-badge-dot");
    expect(dot?.style.background ?? null).toBe(color);
  });

  it("never marks the active tab", async () => {
    const { manager, tabs } = await renderBar(2);
    act(() => {
      tabs[1]!.state = "done";
      manager.session(tabs[1]!.id)!.notifyMeta();
    });
    expect(items()[1]!.querySelector(".count-badge-dot")).toBeNull();
    expect(items()[1]!.querySelector(".state-dot--done")).not.toBeNull();
  });
});

describe("TabBar as the window's handle", () => {
  it("starts a window drag on a primary press on empty bar space, suppressing the default", async () => {
    const { bar } = await renderBar(2);
    const defaultKept = fireEvent.mouseDown(bar, { button: 0 });
    fireEvent.mouseDown(bar.querySelector(".tab-list")!, { button: 0 });
    await settle();
    expect(defaultKept).toBe(false);
    expect(windowCalls()).toEqual(["shell.window.startDragging", "shell.window.startDragging"]);
  });

  it("leaves presses on controls and secondary presses alone", async () => {
    const { bar } = await renderBar(2);
    fireEvent.mouseDown(items()[0]!, { button: 0 });
    fireEvent.mouseDown(items()[1]!.querySelector(".tab-name")!, { button: 0 });
    fireEvent.mouseDown(items()[1]!.querySelector(".tab-close")!, { button: 0 });
    fireEvent.mouseDown(screen.getByTitle("New Terminal (Ctrl+Shift+T)"), { button: 0 });
    fireEvent.mouseDown(bar, { button: 2 });
    await settle();
    expect(windowCalls()).toEqual([]);
  });

  it("toggles maximise on a double click on empty space, not on a tab or the button", async () => {
    const { bar } = await renderBar(2);
    fireEvent.doubleClick(items()[0]!);
    fireEvent.doubleClick(screen.getByTitle("New Terminal (Ctrl+Shift+T)"));
    await settle();
    expect(windowCalls()).toEqual([]);
    fireEvent.doubleClick(bar.querySelector(".tab-bar-left")!);
    fireEvent.doubleClick(bar);
    await settle();
    expect(windowCalls()).toEqual(["shell.window.toggleMaximize", "shell.window.toggleMaximize"]);
  });
});
