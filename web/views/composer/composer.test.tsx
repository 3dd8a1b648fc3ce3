// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { onFileDrop } from "../../platform/windows";
import { CommandLibrary, type NewCommandFields } from "../../state/library/command-library";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab, TabState } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";
import { TAB_DRAG_TYPE } from "../shared/drag-types";
import { Composer } from "./composer";
import { messageText } from "../../state/tabs/tab-records";
import { attachFiles, removeAttachment } from "../../state/attachments/attachments";

vi.mock("../../platform/windows", async (importOriginal) => {
  const original = await importOriginal<typeof import("../../platform/windows")>();
  return { ...original, onFileDrop: vi.fn(original.onFileDrop) };
});

let fixture: TabManagerFixture;
let manager: TabManager;
let library: CommandLibrary;
let tab: Tab;

beforeEach(async () => {
  ({ fixture, manager, tab } = await openMainWindow((f) => {
    f.bridge.answer("stat_file", (args) => {
      const path = String(args.path);
      const name = path.split("/").pop()!;
      return { name, path, size_bytes: 2048, extension: name.split(".").pop() ?? "" };
    });
  }));
  library = new CommandLibrary();
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
});

function showComposers(tabIds: string[], compact = false): HTMLElement[] {
  const { container } = render(
    <StoresProvider stores={{ tabManager: manager, commandLibrary: library }}>
      {tabIds.map((id) => (
        <div key={id} data-tab={id}>
          <Composer tabId={id} compact={compact} />
        </div>
      ))}
    </StoresProvider>,
  );
  return tabIds.map((id) => container.querySelector<HTMLElement>(`[data-tab="${id}"] .send-bar-wrap`)!);
}

function showComposer(compact = false): HTMLElement {
  return showComposers([tab.id], compact)[0]!;
}

function input(root: ParentNode = document): HTMLTextAreaElement {
  return root.querySelector<HTMLTextAreaElement>("textarea.send-input")!;
}

function type(text: string, root?: ParentNode): void {
  fireEvent.change(input(root), { target: { value: text } });
}

/** Lets the bridge's answers (delivered as microtasks) arrive. */
async function settle(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

function writes(): string[] {
  return fixture.bridge.callsOf("write_terminal").map((args) => String(args.data));
}

function setState(target: Tab, state: TabState): void {
  act(() => {
    target.state = state;
    manager.session(target.id)!.notifyMeta();
  });
}

function pin(fields: Partial<NewCommandFields> = {}) {
  return library.addCommand({
    name: "Tests",
    command: "npm test",
    description: "",
    icon: "🧪",
    color: "#86E0B8",
    pinned: true,
    folderId: null,
    ...fields,
  });
}

function button(name: string): HTMLButtonElement {
  return screen.getByRole("button", { name });
}

/** The open picker of this composer, drawn in the popover layer and named by its attach button. */
function pickerOf(composer: HTMLElement): HTMLElement | null {
  const attach = composer.querySelector(".send-bar-attach")!;
  const id = attach.getAttribute("aria-controls");
  return id ? document.getElementById(id) : null;
}

function buttonTitled(title: string): HTMLButtonElement {
  return screen.getByTitle<HTMLButtonElement>(title);
}

describe("Composer text box", () => {
  // Guards the leading space that keeps a command out of bash's history (HISTCONTROL=ignorespace).
  it("sends the draft on Enter with its leading spaces, without its trailing ones, and empties the box", async () => {
    showComposer();
    type("  ls -la  ");
    const notPrevented = fireEvent.keyDown(input(), { key: "Enter" });
    await settle();
    expect(notPrevented).toBe(false);
    expect(writes()).toEqual(["  ls -la\n"]);
    expect(tab.messages.at(-1)).toMatchObject({ kind: "command", text: "  ls -la" });
    expect(input().value).toBe("");
  });

  it("leaves Shift+Enter to the text box as a line break", async () => {
    showComposer();
    type("first line");
    const notPrevented = fireEvent.keyDown(input(), { key: "Enter", shiftKey: true });
    await settle();
    expect(notPrevented).toBe(true);
    expect(writes()).toEqual([]);
    expect(input().value).toBe("first line");
  });

  it.each([
    ["an empty draft", ""],
    ["a draft of blanks", "   \n  "],
  ])("sends nothing for %s and disables the send button", async (_case, draft) => {
    showComposer();
    type(draft);
    fireEvent.keyDown(input(), { key: "Enter" });
    fireEvent.click(button("Send"));
    await settle();
    expect(writes()).toEqual([]);
    expect(tab.queue).toEqual([]);
    expect(button("Send").disabled).toBe(true);
  });

  it("sends with the send button, which holds the send icon", async () => {
    showComposer();
    type("pwd");
    const send = button("Send");
    expect(send.className).toBe("send-button");
    const paths = [...send.querySelectorAll("svg path")].map((path) => path.getAttribute("d"));
    expect(paths).toEqual(["M8 13V3", "M3.5 7.5L8 3L12.5 7.5"]);
    fireEvent.click(send);
    await settle();
    expect(writes()).toEqual(["pwd\n"]);
  });

  it("writes the interrupt character on Control+C and keeps the draft", async () => {
    showComposer();
    type("half typed");
    const notPrevented = fireEvent.keyDown(input(), { key: "c", ctrlKey: true });
    await settle();
    expect(notPrevented).toBe(false);
    expect(writes()).toEqual(["\u0003"]);
    expect(input().value).toBe("half typed");
  });

  it.each<[TabState, number, string]>([
    ["working", 0, "Queue a command..."],
    ["thinking", 1, "Queue a command..."],
    ["waiting", 1, "Respond to prompt..."],
    ["waitingForPermission", 0, "Respond to prompt..."],
    ["idle", 1, "Ask about the attached terminals..."],
    ["idle", 0, "Type a command..."],
  ])("in state %s with %i attachments asks: %s", async (state, attachments, placeholder) => {
    showComposer();
    if (attachments > 0) {
      act(() => void attachFiles(manager.session(tab.id)!, ["/tmp/a.txt"]));
      await settle();
    }
    setState(tab, state);
    expect(input().placeholder).toBe(placeholder);
  });
});

describe("Composer of a tab whose terminal is gone", () => {
  // Guards a tab left with a dead terminal and nothing to do about it but close it.
  it("notes the exit after a send to a vanished terminal and offers a new shell, which it starts", async () => {
    fixture.bridge.answer("write_terminal", () => {
      throw new Error("Terminal not found");
    });
    showComposer();
    expect(screen.queryByRole("button", { name: "Restart shell" })).toBeNull();
    type("ls");
    fireEvent.keyDown(input(), { key: "Enter" });
    await settle();
    expect(tab.state).toBe("idle");
    expect(messageText(tab.messages.at(-1)!)).toBe("Terminal has exited");
    expect(screen.getByRole("status").textContent).toContain("The shell has exited.");
    tab.cwd = "~/work";
    fireEvent.click(button("Restart shell"));
    await settle();
    expect(fixture.bridge.callsOf("create_terminal_in")).toEqual([{ cwd: "~/work" }]);
    expect(tab.ptyId).toBe(fixture.terminals.at(-1));
    expect(screen.queryByRole("button", { name: "Restart shell" })).toBeNull();
    fixture.bridge.answer("write_terminal", () => null);
    type("pwd");
    fireEvent.keyDown(input(), { key: "Enter" });
    await settle();
    expect(fixture.bridge.callsOf("write_terminal").at(-1)).toEqual({ id: tab.ptyId, data: "pwd\n" });
  });

  it("offers the new shell once the exit event has come", async () => {
    showComposer();
    act(() => fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode: 0 }));
    expect(button("Restart shell").className).toBe("child-btn primary send-bar-restart-btn");
  });
});

describe("Composer while the tab is busy", () => {
  beforeEach(() => setState(tab, "working"));

  it("queues the draft on Enter instead of writing it", async () => {
    showComposer();
    type("  run the tests  ");
    fireEvent.keyDown(input(), { key: "Enter" });
    await settle();
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["  run the tests"]);
    expect(writes()).toEqual([]);
    expect(input().value).toBe("");
  });

  it("replaces the send button by queue and stop buttons", async () => {
    showComposer();
    expect(screen.queryByTitle("Send")).toBeNull();
    const queue = buttonTitled("Add to queue");
    expect(queue.className).toBe("send-button send-button-queue");
    expect(queue.textContent).toBe("+");
    expect(queue.disabled).toBe(true);
    const stop = buttonTitled("Stop (Ctrl+C)");
    expect(stop.className).toBe("send-button send-button-stop");
    expect(stop.textContent).toBe("■");

    type("next");
    expect(queue.disabled).toBe(false);
    fireEvent.click(queue);
    await settle();
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["next"]);
  });

  it("writes the interrupt character from the stop button and keeps the draft", async () => {
    showComposer();
    type("keep me");
    fireEvent.click(buttonTitled("Stop (Ctrl+C)"));
    await settle();
    expect(writes()).toEqual(["\u0003"]);
    expect(input().value).toBe("keep me");
  });

  it("queues a quick action instead of sending it", async () => {
    pin();
    showComposer();
    fireEvent.click(button("🧪 Tests"));
    await settle();
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["npm test"]);
  });
});

describe("Composer chips", () => {
  it("shows no chip row and no add button without pinned commands or reply chips", () => {
    library.addCommand({ name: "Loose", command: "true", description: "", icon: "⚡", color: "#F995C1", pinned: false, folderId: null });
    showComposer();
    expect(document.querySelector(".quickchip-add")).toBeNull();
    expect(document.querySelector("button.glass-pill")).toBeNull();
  });

  it.each<[TabState, [string, string][]]>([
    ["waiting", [["Yes", "y"], ["No", "n"]]],
    ["waitingForPermission", [["Yes", "y"], ["No", "n"]]],
    ["error", [["🔄 Retry", "!!"]]],
  ])("in state %s offers reply chips that send their answer", async (state, chips) => {
    showComposer();
    for (const [label, text] of chips) {
      setState(tab, state);
      expect(document.querySelector(".quickchip-add")).not.toBeNull();
      fireEvent.click(button(label));
      await settle();
      expect(writes().at(-1)).toBe(text + "\n");
      expect(tab.messages.at(-1)).toMatchObject({ kind: "command", text });
    }
  });

  it("shows pinned commands in pinned order, then the add button, then the reply chips", () => {
    pin({ name: "Second", command: "b" });
    pin({ name: "First", command: "a" });
    library.reorderCommand(library.commands[0]!.id, 5);
    setState(tab, "waiting");
    showComposer();
    const row = document.querySelector(".quickchip-add")!.parentElement!;
    expect([...row.children].map((child) => child.textContent)).toEqual(["🧪First", "🧪Second", "+", "Yes", "No"]);
  });

  it("sends a quick action's command and follows pinning changes at once", async () => {
    const command = pin();
    showComposer();
    fireEvent.click(button("🧪 Tests"));
    await settle();
    expect(writes()).toEqual(["npm test\n"]);

    act(() => library.togglePin(command.id));
    expect(screen.queryByRole("button", { name: "🧪 Tests" })).toBeNull();
  });

  it.each([
    ["the trimmed draft", "  npm run lint  ", "index.html?window=new-command&cmd=npm+run+lint"],
    ["no text for a blank draft", "   ", "index.html?window=new-command"],
  ])("opens the new-command window with %s from the add button", async (_case, draft, url) => {
    pin();
    showComposer();
    type(draft);
    const add = button("Save a new command as a quick action");
    expect(add.textContent).toBe("+");
    expect(add.title).toBe("Save a new command as a quick action");
    fireEvent.click(add);
    await settle();
    expect(fixture.bridge.windows.get("new-command")?.url).toBe(url);
  });
});

describe("Composer chip menu", () => {
  function openMenu(): HTMLElement {
    fireEvent.contextMenu(button("🧪 Tests"), { clientX: 120, clientY: 80 });
    return document.querySelector<HTMLElement>(".chip-context-menu")!;
  }

  it("opens at the pointer with its three items, suppressing the default menu", () => {
    pin();
    showComposer();
    const notPrevented = fireEvent.contextMenu(button("🧪 Tests"), { clientX: 120, clientY: 80 });
    expect(notPrevented).toBe(false);
    const menu = document.querySelector<HTMLElement>(".chip-context-menu")!;
    expect(menu.style.left).toBe("120px");
    expect(menu.style.top).toBe("80px");
    expect([...menu.querySelectorAll("button.chip-context-item")].map((item) => [item.textContent, item.className])).toEqual([
      ["Unpin", "chip-context-item"],
      ["Edit…", "chip-context-item"],
      ["Delete", "chip-context-item danger"],
    ]);
  });

  it("unpins the command and closes", () => {
    const command = pin();
    showComposer();
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: "Unpin" }));
    expect(library.commands.find((each) => each.id === command.id)?.pinned).toBe(false);
    expect(document.querySelector(".chip-context-menu")).toBeNull();
  });

  it("deletes the command at once and closes", () => {
    pin();
    showComposer();
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(library.commands).toEqual([]);
    expect(document.querySelector(".chip-context-menu")).toBeNull();
  });

  it("opens the command's editor and closes", async () => {
    const command = pin();
    showComposer();
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: "Edit…" }));
    await settle();
    expect(fixture.bridge.windows.get("edit-command-" + command.id)?.url).toBe("index.html?window=edit-command&id=" + command.id);
    expect(document.querySelector(".chip-context-menu")).toBeNull();
  });

  it("closes on a press outside it, not on one inside", () => {
    pin();
    showComposer();
    const menu = openMenu();
    fireEvent.mouseDown(menu);
    expect(document.querySelector(".chip-context-menu")).not.toBeNull();
    fireEvent.mouseDown(document.body);
    expect(document.querySelector(".chip-context-menu")).toBeNull();
  });
});

describe("Composer chip menu from the keyboard", () => {
  it("opens on the context-menu key or Shift+F10 at the chip, with the focus on its first item", () => {
    pin();
    showComposer();
    const chip = button("🧪 Tests");
    expect(chip.getAttribute("aria-haspopup")).toBe("menu");
    fireEvent.keyDown(chip, { key: "F10", shiftKey: true });
    expect(screen.getByRole("menu", { name: "Quick action" })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Unpin" }));
  });

  it("moves through its items with the arrows, wrapping, and closes on Escape with the focus back on the chip", () => {
    pin();
    showComposer();
    const chip = button("🧪 Tests");
    chip.focus();
    // The context-menu key: a contextmenu event with no pointer position.
    fireEvent.contextMenu(chip, { clientX: 0, clientY: 0 });
    const item = (name: string) => screen.getByRole("menuitem", { name });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(document.activeElement).toBe(item("Edit…"));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    expect(document.activeElement).toBe(item("Delete"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(chip);
  });

  it("is drawn in the popover layer, outside the composer that would clip it", () => {
    pin();
    const composer = showComposer();
    fireEvent.contextMenu(button("🧪 Tests"), { clientX: 120, clientY: 80 });
    const menu = screen.getByRole("menu");
    expect(composer.contains(menu)).toBe(false);
    expect(menu.parentElement!.className).toBe("popover-layer");
    expect(menu.parentElement!.parentElement).toBe(document.body);
  });
});

describe("Composer attachments", () => {
  it("shows the number of attachments on the attach button and toggles the picker", async () => {
    const composer = showComposer();
    const attach = buttonTitled("Attach terminals or files (Ctrl+Shift+A)");
    expect(attach.getAttribute("aria-label")).toBe("Attach terminals or files");
    expect(attach.className).toBe("send-bar-attach");
    expect(attach.querySelector(".send-bar-attach-badge")).toBeNull();
    expect(attach.parentElement!.className).toBe("send-bar-attach-wrap");
    expect([...attach.querySelectorAll("svg path")].map((path) => path.getAttribute("d"))).toEqual([
      "M8 10V2M8 2L5 5M8 2L11 5",
      "M3 10v3a1 1 0 0 0 1 1h8a1 1 0 0 0 1-1v-3",
    ]);

    act(() => void attachFiles(manager.session(tab.id)!, ["/tmp/a.txt", "/tmp/b.txt"]));
    await settle();
    expect(attach.className).toBe("send-bar-attach has-attachments");
    expect(attach.querySelector(".send-bar-attach-badge")?.textContent).toBe("2");
    expect(attach.getAttribute("aria-label")).toBe("Attach terminals or files, 2 attached");
    expect(buttonTitled("Send with attachments")).toBeTruthy();

    act(() => removeAttachment(manager.session(tab.id)!, tab.attachments[0]!.id));
    expect(attach.querySelector(".send-bar-attach-badge")?.textContent).toBe("1");

    // A real press: the picker hears the mouse press outside it before the click arrives.
    fireEvent.mouseDown(attach);
    fireEvent.click(attach);
    expect(pickerOf(composer)).not.toBeNull();
    fireEvent.mouseDown(attach);
    fireEvent.click(attach);
    expect(pickerOf(composer)).toBeNull();
  });

  it.each([
    ["Control", { ctrlKey: true }],
    ["Command", { metaKey: true }],
  ])("opens the picker of the active tab's composer alone on %s+Shift+A", async (_case, modifier) => {
    const second = (await manager.createTab("second"))!;
    const third = (await manager.createTab("third"))!;
    act(() => manager.selectTab(second.id));
    const composers = showComposers([tab.id, second.id, third.id]);

    const notPrevented = fireEvent.keyDown(window, { key: "A", shiftKey: true, ...modifier });

    expect(notPrevented).toBe(false);
    expect(composers.map((composer) => pickerOf(composer) !== null)).toEqual([false, true, false]);
  });

  it("leaves Enter to the open picker, which attaches instead of the draft being sent", async () => {
    const other = (await manager.createTab("other"))!;
    act(() => manager.selectTab(tab.id));
    const composer = showComposer();
    type("explain this");
    fireEvent.keyDown(window, { key: "A", shiftKey: true, ctrlKey: true });
    expect(pickerOf(composer)).not.toBeNull();

    fireEvent.keyDown(input(), { key: "Enter" });
    await settle();

    expect(tab.attachments.map((attachment) => attachment.name)).toEqual([other.name]);
    expect(writes()).toEqual([]);
    expect(input().value).toBe("explain this");
  });

  it("ignores Control+A without Shift", () => {
    const composer = showComposer();
    fireEvent.keyDown(window, { key: "a", ctrlKey: true });
    expect(pickerOf(composer)).toBeNull();
  });
});

describe("Composer drop target", () => {
  function dataTransfer(data: Record<string, string>) {
    return { types: Object.keys(data), getData: (type: string) => data[type] ?? "", dropEffect: "none" };
  }

  it("marks a hovering tab card and attaches the dropped tab", async () => {
    const other = (await manager.createTab("other"))!;
    const composer = showComposer();
    const transfer = dataTransfer({ [TAB_DRAG_TYPE]: other.id, "text/plain": "🧪 other" });

    const notPrevented = fireEvent.dragOver(composer, { dataTransfer: transfer });
    expect(notPrevented).toBe(false);
    expect(transfer.dropEffect).toBe("copy");
    expect(composer.className).toBe("send-bar-wrap drop-target");
    expect(composer.querySelector(".send-bar-drop-overlay")?.textContent).toBe("📎Drop to attach");

    fireEvent.drop(composer, { dataTransfer: transfer });
    expect(composer.className).toBe("send-bar-wrap");
    expect(tab.attachments).toMatchObject([{ kind: "terminal", sourceTabId: other.id }]);
  });

  it.each([
    ["the tab's own card", (own: string) => ({ [TAB_DRAG_TYPE]: own })],
    ["a drop without a tab id", () => ({ [TAB_DRAG_TYPE]: "" })],
  ])("ignores %s", (_case, data) => {
    const composer = showComposer();
    const transfer = dataTransfer(data(tab.id));
    fireEvent.dragOver(composer, { dataTransfer: transfer });
    fireEvent.drop(composer, { dataTransfer: transfer });
    expect(tab.attachments).toEqual([]);
    expect(composer.className).toBe("send-bar-wrap");
  });

  it("does not accept other drags", () => {
    const composer = showComposer();
    const notPrevented = fireEvent.dragOver(composer, { dataTransfer: dataTransfer({ "text/plain": "hello" }) });
    expect(notPrevented).toBe(true);
    expect(composer.className).toBe("send-bar-wrap");
  });

  it("clears the mark when the drag leaves the composer, not when it moves onto a child", () => {
    const composer = showComposer();
    fireEvent.dragEnter(composer, { dataTransfer: dataTransfer({ [TAB_DRAG_TYPE]: "x" }) });
    fireEvent.dragLeave(input(composer), { dataTransfer: dataTransfer({ [TAB_DRAG_TYPE]: "x" }) });
    expect(composer.classList.contains("drop-target")).toBe(true);
    fireEvent.dragLeave(composer, { dataTransfer: dataTransfer({ [TAB_DRAG_TYPE]: "x" }) });
    expect(composer.classList.contains("drop-target")).toBe(false);
  });
});

describe("Composer file drops", () => {
  function fileDrop(event: Record<string, unknown>): void {
    act(() => fixture.bridge.emit("pimlet:file-drop", event));
  }

  it("attaches files dropped on the window to the active tab alone", async () => {
    const second = (await manager.createTab("second"))!;
    const composers = showComposers([tab.id, second.id]);

    fileDrop({ type: "over", paths: ["/src/a.ts"], x: 1, y: 1 });
    expect(composers.map((composer) => composer.classList.contains("drop-target"))).toEqual([false, true]);

    fileDrop({ type: "drop", paths: ["/src/a.ts", "/src/b.ts"], x: 1, y: 1 });
    await settle();
    expect(composers[1]!.classList.contains("drop-target")).toBe(false);
    expect(second.attachments.map((attachment) => attachment.kind === "file" && attachment.path)).toEqual(["/src/a.ts", "/src/b.ts"]);
    expect(tab.attachments).toEqual([]);

    act(() => manager.selectTab(tab.id));
    fileDrop({ type: "drop", paths: ["/src/c.ts"], x: 1, y: 1 });
    await settle();
    expect(tab.attachments).toHaveLength(1);
    expect(second.attachments).toHaveLength(2);
  });

  it.each([
    ["leave", { type: "leave" }],
    ["a drop without paths", { type: "drop", paths: [], x: 0, y: 0 }],
  ])("only clears the mark on %s", async (_case, event) => {
    const composer = showComposer();
    fileDrop({ type: "over", paths: ["/a"], x: 0, y: 0 });
    fileDrop(event);
    await settle();
    expect(composer.classList.contains("drop-target")).toBe(false);
    expect(tab.attachments).toEqual([]);
  });

  it("works without file drops when the notification cannot be subscribed", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.mocked(onFileDrop).mockImplementationOnce(() => {
      throw new Error("no event bus");
    });
    showComposer();
    expect(warn).toHaveBeenCalledWith("File drop listener failed", expect.any(Error));
    type("still works");
    expect(button("Send").disabled).toBe(false);
  });
});

describe("Composer layout", () => {
  it.each([
    [false, "send-bar-wrap", "send-bar"],
    [true, "send-bar-wrap send-bar-wrap-compact", "send-bar send-bar-compact"],
  ])("compact %s uses the classes %s and %s", (compact, wrapClass, barClass) => {
    const composer = showComposer(compact);
    expect(composer.className).toBe(wrapClass);
    expect(composer.querySelector(".send-bar")?.className).toBe(barClass);
    expect(input(composer).rows).toBe(1);
  });
});
