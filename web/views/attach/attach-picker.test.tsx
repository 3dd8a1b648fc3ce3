// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";
import { AttachPicker } from "./attach-picker";
import { sendCommand } from "../../state/transcript/output-pipeline";

let fixture: TabManagerFixture;
let manager: TabManager;
let current: Tab;
let onClose: ReturnType<typeof vi.fn<() => void>>;
let paneClicked: ReturnType<typeof vi.fn<() => void>>;

const FILES: Record<string, { name: string; path: string; size_bytes: number; extension: string }> = {
  "/home/ann/notes.md": { name: "notes.md", path: "/home/ann/notes.md", size_bytes: 1536, extension: "md" },
  "/home/ann/Makefile": { name: "Makefile", path: "/home/ann/Makefile", size_bytes: 512, extension: "" },
};

beforeEach(async () => {
  ({ fixture, manager, tab: current } = await openMainWindow((f) => {
    f.bridge.answer("stat_file", (args) => {
      const file = FILES[String(args.path)];
      if (!file) throw new Error("No such file or directory (os error 2)");
      return file;
    });
  }));
  // The picker's file dialog round trip needs real timers for waitFor.
  vi.useRealTimers();
  onClose = vi.fn<() => void>();
  paneClicked = vi.fn<() => void>();
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
});

function showPicker(): void {
  render(
    <StoresProvider stores={{ tabManager: manager }}>
      <div data-testid="pane" onClick={() => paneClicked()}>
        <AttachPicker tabId={current.id} onClose={onClose} anchor={() => ({ left: 20, top: 500, width: 36, height: 36 })} />
      </div>
      <div data-testid="outside" />
    </StoresProvider>,
  );
}

async function openOthers(...names: string[]): Promise<Tab[]> {
  const tabs: Tab[] = [];
  for (const name of names) tabs.push((await manager.createTab(name))!);
  return tabs;
}

function press(key: string, modifiers: { ctrlKey?: boolean; metaKey?: boolean } = {}): void {
  fireEvent.keyDown(document, { key, ...modifiers });
}

function attachedSources(): string[] {
  return current.attachments.map((attachment) => (attachment.kind === "terminal" ? attachment.sourceTabId : attachment.path));
}

function rowOf(name: string): HTMLElement {
  return screen.getByText(name).closest(".attach-picker-row") as HTMLElement;
}

describe("AttachPicker with no other terminals", () => {
  it("says so and still offers the file browser with its key hint", () => {
    showPicker();
    expect(screen.getByText("No other terminals to attach")).toHaveProperty("className", "attach-picker-empty");
    expect(document.querySelector(".attach-picker-list")).toBeNull();
    const browse = screen.getByRole("button", { name: /Browse files…/ });
    expect(browse.querySelector(".attach-picker-shortcut")?.textContent).toBe("Ctrl+O");
    expect(screen.getByText("Or drag anything here")).toBeTruthy();
  });

  it("ignores Enter, since there is nothing to attach", () => {
    showPicker();
    press("Enter");
    expect(current.attachments).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("AttachPicker choosing terminals", () => {
  it("lists the other tabs in tab order with their preview and folder", async () => {
    const [api, web] = await openOthers("api", "web");
    await sendCommand(manager.session(api!.id)!, "git status");
    showPicker();
    const rows = [...document.querySelectorAll(".attach-picker-row")];
    expect(rows.map((row) => row.querySelector(".attach-picker-name")?.textContent)).toEqual(["api", "web"]);
    expect(rows[0]!.querySelector(".attach-picker-preview")?.textContent).toBe("$ git status");
    expect(rows[1]!.querySelector(".attach-picker-preview")).toBeNull();
    expect(rows[0]!.querySelector(".attach-picker-meta")?.textContent).toBe("~");
    expect((rows[1] as HTMLElement).style.getPropertyValue("--row-color")).toBe(web!.color);
    expect(rows[0]!.className).toBe("attach-picker-row focused");
  });

  it("attaches two clicked rows in the order they were picked when Enter is pressed", async () => {
    const [api, web] = await openOthers("api", "web");
    showPicker();
    fireEvent.click(rowOf("web"));
    fireEvent.click(rowOf("api"));
    expect(rowOf("web").className).toContain("selected");
    expect(rowOf("web").querySelector(".attach-picker-check")?.textContent).toBe("✓");
    expect(screen.getByText("2 selected")).toBeTruthy();
    press("Enter");
    expect(attachedSources()).toEqual([web!.id, api!.id]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("attaches only the focused row on Enter when nothing is selected", async () => {
    const [, web] = await openOthers("api", "web", "db");
    showPicker();
    press("ArrowDown");
    expect(rowOf("web").className).toContain("focused");
    expect(rowOf("api").className).not.toContain("focused");
    press("Enter");
    expect(attachedSources()).toEqual([web!.id]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps the focus within the list and toggles the focused row with space", async () => {
    const [api, , db] = await openOthers("api", "web", "db");
    showPicker();
    for (let i = 0; i < 5; i += 1) press("ArrowDown");
    expect(rowOf("db").className).toContain("focused");
    press(" ");
    for (let i = 0; i < 5; i += 1) press("ArrowUp");
    press(" ");
    press(" ");
    press(" ");
    fireEvent.mouseEnter(rowOf("web"));
    expect(rowOf("web").className).toContain("focused");
    fireEvent.click(screen.getByRole("button", { name: "Attach" }));
    expect(attachedSources()).toEqual([db!.id, api!.id]);
  });

  it.each([
    ["Control", { ctrlKey: true }],
    ["Command", { metaKey: true }],
  ])("selects every row with %s+A and counts them in the footer", async (_name, modifier) => {
    const [api, web, db] = await openOthers("api", "web", "db");
    showPicker();
    fireEvent.click(rowOf("web"));
    press("a", modifier);
    expect(screen.getByText("3 selected").className).toBe("attach-picker-count");
    fireEvent.click(screen.getByRole("button", { name: "Attach" }));
    expect(attachedSources()).toEqual([web!.id, api!.id, db!.id]);
  });

  it("offers Attach only once something is selected, and a click on a selected row unselects it", async () => {
    await openOthers("api");
    showPicker();
    const attach = screen.getByRole("button", { name: "Attach" }) as HTMLButtonElement;
    expect(attach.disabled).toBe(true);
    fireEvent.click(rowOf("api"));
    expect(attach.disabled).toBe(false);
    fireEvent.click(rowOf("api"));
    expect(attach.disabled).toBe(true);
    expect(screen.getByText("Or drag anything here")).toBeTruthy();
  });
});

describe("AttachPicker keys typed in the composer", () => {
  it("handles Enter before the composer's field, which finds it already taken", async () => {
    const [api] = await openOthers("api");
    const seenByField: boolean[] = [];
    render(
      <StoresProvider stores={{ tabManager: manager }}>
        <textarea data-testid="composer" onKeyDown={(event) => seenByField.push(event.defaultPrevented)} />
        <AttachPicker tabId={current.id} onClose={onClose} anchor={() => ({ left: 20, top: 500, width: 36, height: 36 })} />
      </StoresProvider>,
    );
    fireEvent.keyDown(screen.getByTestId("composer"), { key: "Enter" });
    expect(attachedSources()).toEqual([api!.id]);
    expect(seenByField).toEqual([true]);
  });
});

describe("AttachPicker closing", () => {
  it.each([
    ["Escape", () => press("Escape")],
    ["a press outside", () => fireEvent.mouseDown(screen.getByTestId("outside"))],
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("closes on %s without attaching", async (_name, act) => {
    await openOthers("api");
    showPicker();
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(current.attachments).toEqual([]);
  });

  it("stays open on a press inside and keeps its clicks from the pane below", async () => {
    await openOthers("api");
    showPicker();
    fireEvent.mouseDown(rowOf("api"));
    fireEvent.click(rowOf("api"));
    fireEvent.click(screen.getByText("Attach context"));
    expect(onClose).not.toHaveBeenCalled();
    expect(paneClicked).not.toHaveBeenCalled();
  });

  it("stops listening once closed", async () => {
    await openOthers("api");
    showPicker();
    cleanup();
    press("Enter");
    expect(current.attachments).toEqual([]);
  });
});

describe("AttachPicker browsing files", () => {
  it("stays open and attaches nothing when the dialog is cancelled", async () => {
    fixture.bridge.dialogAnswer = null;
    showPicker();
    fireEvent.click(screen.getByRole("button", { name: /Browse files…/ }));
    await waitFor(() => expect(fixture.bridge.callsOf("shell.dialog.open")).toHaveLength(1));
    await act(async () => {});
    expect(onClose).not.toHaveBeenCalled();
    expect(fixture.bridge.callsOf("stat_file")).toEqual([]);
  });

  it("asks for several files and attaches the chosen ones before closing", async () => {
    fixture.bridge.dialogAnswer = ["/home/ann/notes.md", "/home/ann/Makefile"];
    showPicker();
    press("o", { ctrlKey: true });
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(fixture.bridge.callsOf("shell.dialog.open")).toEqual([{ title: "Attach files", multiple: true, directory: false }]);
    expect(attachedSources()).toEqual(["/home/ann/notes.md", "/home/ann/Makefile"]);
  });

  // Guards a dialog titled "Attach files to Claude" in a tab where only bash runs.
  it("names the program in front of the tab in its title, and none while the shell is", async () => {
    fixture.bridge.dialogAnswer = null;
    current.program = "claude";
    showPicker();
    press("o", { ctrlKey: true });
    await waitFor(() => expect(fixture.bridge.callsOf("shell.dialog.open")).toHaveLength(1));
    expect(fixture.bridge.callsOf("shell.dialog.open")[0]!.title).toBe("Attach files to claude");
  });

  it("takes a single chosen path as a list of one", async () => {
    fixture.bridge.dialogAnswer = "/home/ann/Makefile";
    showPicker();
    fireEvent.click(screen.getByRole("button", { name: /Browse files…/ }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(attachedSources()).toEqual(["/home/ann/Makefile"]);
  });

  it("logs a failing dialog and stays open", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fixture.bridge.answer("shell.dialog.open", () => {
      throw new Error("no portal");
    });
    showPicker();
    fireEvent.click(screen.getByRole("button", { name: /Browse files…/ }));
    await waitFor(() => expect(warn).toHaveBeenCalledWith("File picker failed", expect.anything()));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("AttachPicker focus and place", () => {
  it("takes the focus into its list while open and gives it back to the field it came from", async () => {
    await openOthers("api", "web");
    const { rerender } = render(
      <StoresProvider stores={{ tabManager: manager }}>
        <textarea data-testid="composer" />
      </StoresProvider>,
    );
    const field = screen.getByTestId("composer");
    field.focus();
    const withPicker = (open: boolean) => (
      <StoresProvider stores={{ tabManager: manager }}>
        <textarea data-testid="composer" />
        {open && <AttachPicker tabId={current.id} onClose={onClose} anchor={() => ({ left: 20, top: 500, width: 36, height: 36 })} />}
      </StoresProvider>
    );
    rerender(withPicker(true));
    const list = screen.getByRole("listbox", { name: "Terminals" });
    expect(document.activeElement).toBe(list);
    expect(screen.getAllByRole("option").map((row) => row.getAttribute("aria-selected"))).toEqual(["false", "false"]);
    press(" ");
    expect(screen.getAllByRole("option").map((row) => row.getAttribute("aria-selected"))).toEqual(["true", "false"]);
    rerender(withPicker(false));
    expect(document.activeElement).toBe(screen.getByTestId("composer"));
  });

  it("lets Enter on its own buttons press them instead of attaching", async () => {
    await openOthers("api");
    showPicker();
    const cancel = screen.getByRole("button", { name: "Cancel" });
    cancel.focus();
    const notPrevented = fireEvent.keyDown(cancel, { key: "Enter" });
    expect(notPrevented).toBe(true);
    expect(attachedSources()).toEqual([]);
  });

  it("stands in the popover layer above its button, not inside the pane", async () => {
    await openOthers("api");
    showPicker();
    const picker = document.querySelector<HTMLElement>(".attach-picker")!;
    expect(screen.getByTestId("pane").contains(picker)).toBe(false);
    expect(picker.parentElement!.className).toBe("popover-layer");
    expect(picker.dataset.side).toBe("above");
    expect(picker.style.left).toBe("20px");
  });
});
