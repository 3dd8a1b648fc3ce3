// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BRAND_COLORS } from "../../state/theme/brand-colors";
import { GridPane } from "./grid-pane";
import { TerminalGrid } from "./terminal-grid";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "./workspace.fixture";

let workspace: WorkspaceUnderTest;

afterEach(() => closeWorkspace(workspace));

async function renderGrid(tabCount: number) {
  workspace = await openWorkspace(tabCount);
  const view = renderInWindow(workspace.manager, <TerminalGrid />);
  return { ...workspace, view };
}

function grid(): HTMLElement {
  return document.querySelector<HTMLElement>(".content > .terminal-grid")!;
}

function panes(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(".grid-pane")];
}

describe("TerminalGrid", () => {
  it.each([1, 2, 3, 4, 5, 6])("lays out %i tabs as that many panes", async (count) => {
    await renderGrid(count);
    expect(grid().getAttribute("data-count")).toBe(String(count));
    expect(panes()).toHaveLength(count);
  });

  it("places panes in tab order and marks the active one", async () => {
    const { tabs, manager } = await renderGrid(3);
    expect(panes().map((pane) => pane.querySelector(".tc-name")!.textContent)).toEqual(tabs.map((tab) => tab.name));
    expect(panes().map((pane) => pane.classList.contains("grid-pane-active"))).toEqual(
      tabs.map((tab) => tab.id === manager.activeTabId),
    );
  });

  // Guards against a program's title reaching the page as markup instead of tooltip text.
  it("shows the title the running program set as the pane header's tooltip, as text", async () => {
    const { manager, tabs } = await renderGrid(1);
    const tab = tabs[0]!;
    const header = () => panes()[0]!.querySelector<HTMLElement>(".pane-header")!;
    expect(header().hasAttribute("title")).toBe(false);
    act(() => {
      tab.title = '<img src=x onerror="alert(1)"> build';
      manager.session(tab.id)!.notifyMeta();
    });
    expect(header().getAttribute("title")).toBe('<img src=x onerror="alert(1)"> build');
    expect(header().querySelector("img")).toBeNull();
  });

  it("follows tabs opening and closing", async () => {
    const { manager, tabs } = await renderGrid(2);
    await act(async () => {
      await manager.createTab();
    });
    expect(grid().getAttribute("data-count")).toBe("3");
    await act(async () => {
      await manager.closeTab(tabs[0]!.id);
    });
    expect(grid().getAttribute("data-count")).toBe("2");
    expect(panes()).toHaveLength(2);
  });

  it("selects a tab when anything in its pane is clicked", async () => {
    const { manager, tabs } = await renderGrid(2);
    act(() => {
      fireEvent.click(panes()[0]!.querySelector(".pane-status")!);
    });
    expect(manager.activeTabId).toBe(tabs[0]!.id);
    expect(panes()[0]!.classList.contains("grid-pane-active")).toBe(true);
    expect(panes()[1]!.classList.contains("grid-pane-active")).toBe(false);
  });
});

describe("TerminalGrid keyboard", () => {
  const focusedPane = () => panes().findIndex((pane) => pane.contains(document.activeElement));
  const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
  const choose = async (manager: WorkspaceUnderTest["manager"], tabId: string) => {
    act(() => manager.selectTab(tabId));
    await settle();
  };

  // Guards the keys staying in the tab chosen before, so that the next command ran there.
  it("gives the chosen tab's composer the keyboard, at the start and whenever a tab is chosen", async () => {
    const { manager, tabs } = await renderGrid(3);
    await settle();
    expect(focusedPane()).toBe(2);
    expect(document.activeElement?.className).toBe("send-input");
    await choose(manager, tabs[0]!.id);
    expect(focusedPane()).toBe(0);
    // Chosen again after the keys went elsewhere.
    (document.activeElement as HTMLElement).blur();
    await choose(manager, tabs[0]!.id);
    expect(focusedPane()).toBe(0);
  });

  it("leaves the keyboard in a name being edited and with a selection of the chosen transcript", async () => {
    const { manager, tabs } = await renderGrid(2);
    await settle();
    act(() => {
      fireEvent.click(panes()[0]!.querySelector(".pane-name")!);
    });
    await settle();
    expect(document.activeElement?.className).toContain("tc-name-input");

    act(() => {
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    });
    (document.activeElement as HTMLElement).blur();
    const range = document.createRange();
    range.selectNodeContents(panes()[1]!.querySelector(".terminal-scroll")!);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    await choose(manager, tabs[1]!.id);
    expect(focusedPane()).toBe(-1);
    expect(document.getSelection()!.isCollapsed).toBe(false);
  });
});

describe("GridPane sizes", () => {
  it("with a single tab offers no close button and shows the working directory", async () => {
    await renderGrid(1);
    expect(screen.queryByTitle("Close terminal (Ctrl+Shift+W)")).toBeNull();
    expect(panes()[0]!.querySelector(".pane-cwd")?.textContent).toBe("~");
  });

  it("with several tabs is compact: no directory in the header, a close button on every pane", async () => {
    await renderGrid(4);
    expect(document.querySelector(".pane-cwd")).toBeNull();
    const closers = screen.getAllByTitle("Close terminal (Ctrl+Shift+W)");
    expect(closers).toHaveLength(4);
    expect(closers.every((button) => button.className === "pane-close-btn" && button.textContent === "×")).toBe(true);
  });

  it("closes its tab without selecting it first", async () => {
    const { manager, tabs } = await renderGrid(3);
    await act(async () => {
      fireEvent.click(panes()[0]!.querySelector(".pane-close-btn")!);
    });
    expect(manager.tabs.map((tab) => tab.id)).toEqual([tabs[1]!.id, tabs[2]!.id]);
    expect(manager.activeTabId).toBe(tabs[2]!.id);
  });
});

describe("GridPane header and status strip", () => {
  it("shows the directory, the branch when there is one, and the shell's name, or the program in front", async () => {
    const { manager, tabs } = await renderGrid(1);
    const strip = () => panes()[0]!.querySelector(".pane-status")!;
    expect([...strip().querySelectorAll(".glass-pill")].map((pill) => pill.textContent)).toEqual(["📁~", "bash"]);
    act(() => {
      tabs[0]!.cwd = "~/src/pimlet";
      tabs[0]!.branch = "main";
      tabs[0]!.shellName = "fish";
      manager.session(tabs[0]!.id)!.notifyMeta();
    });
    expect([...strip().querySelectorAll(".glass-pill")].map((pill) => pill.textContent)).toEqual([
      "📁~/src/pimlet",
      "⎇main",
      "fish",
    ]);
    act(() => {
      tabs[0]!.program = "vim";
      manager.session(tabs[0]!.id)!.notifyMeta();
    });
    expect(strip().querySelector(".pane-status-shell")?.textContent).toBe("vim");
    expect(panes()[0]!.querySelector(".pane-cwd")?.textContent).toBe("~/src/pimlet");
  });

  it("renames the tab through the header's name editor", async () => {
    const { manager, tabs } = await renderGrid(2);
    act(() => {
      fireEvent.click(panes()[0]!.querySelector(".pane-name")!);
    });
    const input = panes()[0]!.querySelector<HTMLInputElement>(".tc-name-input")!;
    expect(input.classList.contains("tc-name-md")).toBe(true);
    act(() => {
      fireEvent.change(input, { target: { value: " build " } });
      fireEvent.keyDown(input, { key: "Enter" });
    });
    expect(manager.getTab(tabs[0]!.id)!.name).toBe("build");
    expect(panes()[0]!.querySelector(".pane-name")!.textContent).toBe("build");
    // Editing is not a click on the pane.
    expect(manager.activeTabId).toBe(tabs[1]!.id);
  });

  it("recolours the tab with the palette value under the light theme", async () => {
    document.documentElement.setAttribute("data-theme", "light");
    const { manager, tabs } = await renderGrid(2);
    const pane = panes()[1]!;
    act(() => {
      fireEvent.click(pane.querySelector(".tc-swatch")!);
    });
    const pink = document.querySelectorAll<HTMLElement>(".popover-layer .tc-color-option")[BRAND_COLORS.indexOf("#F995C1")]!;
    expect(pink.style.background).toBe("rgb(168, 67, 107)");
    act(() => {
      fireEvent.click(pink);
    });
    expect(manager.getTab(tabs[1]!.id)!.color).toBe("#F995C1");
    expect(pane.querySelector<HTMLElement>(".tc-swatch")!.style.background).toBe("rgb(168, 67, 107)");
  });

  it("pulses its swatch while the tab is busy", async () => {
    const { manager, tabs } = await renderGrid(1);
    const swatch = () => panes()[0]!.querySelector(".tc-swatch")!;
    expect(swatch().classList.contains("pulse")).toBe(false);
    act(() => {
      tabs[0]!.state = "thinking";
      manager.session(tabs[0]!.id)!.notifyMeta();
    });
    expect(swatch().classList.contains("pulse")).toBe(true);
  });

  it("draws nothing for a tab that is gone", async () => {
    workspace = await openWorkspace(1);
    const { container } = renderInWindow(
      workspace.manager,
      <GridPane tabId="closed" position={1} active={false} canClose compact />,
    );
    expect(container.innerHTML).toBe("");
  });
});
