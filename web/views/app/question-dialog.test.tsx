// @vitest-environment jsdom
// Closing a tab whose program runs: the question, its default, and its two answers.
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { TabBar } from "../workspace/tab-bar";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "../workspace/workspace.fixture";
import { QuestionDialog } from "./question-dialog";

let workspace: WorkspaceUnderTest;

afterEach(() => closeWorkspace(workspace));

async function settle() {
  await act(async () => {
    for (let turn = 0; turn < 5; turn++) await Promise.resolve();
  });
}

async function clickClose(position: number) {
  const item = document.querySelectorAll<HTMLElement>(".tab-item")[position - 1]!;
  fireEvent.mouseEnter(item);
  fireEvent.click(item.querySelector(".tab-close")!);
  await settle();
}

async function twoTabsWithPython() {
  workspace = await openWorkspace(2);
  const [, second] = workspace.tabs;
  workspace.fixture.bridge.foregroundProcesses.set(second!.ptyId, {
    pid: 4242,
    name: "python3",
    command_line: "python3 -m http.server",
    reading_terminal: false,
  });
  renderInWindow(
    workspace.manager,
    <>
      <input aria-label="a field that had the focus" />
      <TabBar />
      <QuestionDialog />
    </>,
  );
}

describe("the question before a tab closes", () => {
  // Guards the tab's × ending a running server without a word.
  it("names the program in front, starts on Cancel, and keeps the tab on Escape", async () => {
    await twoTabsWithPython();
    const field = screen.getByLabelText("a field that had the focus");
    field.focus();
    await clickClose(2);
    const dialog = screen.getByRole("alertdialog", { name: "Close Terminal 2?" });
    expect(dialog.textContent).toContain("python3 is still running in Terminal 2");
    expect(document.activeElement?.textContent).toBe("Cancel");
    act(() => {
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    });
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(workspace.manager.tabs).toHaveLength(2);
    expect(workspace.fixture.bridge.callsOf("close_terminal")).toEqual([]);
    expect(document.activeElement).toBe(field);
  });

  it("keeps the focus between its two buttons and closes the tab on its other button", async () => {
    await twoTabsWithPython();
    await clickClose(2);
    act(() => {
      fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    });
    expect(document.activeElement?.textContent).toBe("Close Terminal");
    act(() => {
      fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    });
    expect(document.activeElement?.textContent).toBe("Cancel");
    fireEvent.click(screen.getByRole("button", { name: "Close Terminal" }));
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(workspace.manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 1"]);
  });

  it("closes a tab with only its shell in front without asking", async () => {
    await twoTabsWithPython();
    await clickClose(1);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(workspace.manager.tabs.map((tab) => tab.name)).toEqual(["Terminal 2"]);
  });
});
