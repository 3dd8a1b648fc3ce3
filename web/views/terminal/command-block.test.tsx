// @vitest-environment jsdom
import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Tab, TabMessage } from "../../state/tabs/tab-records";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "../workspace/workspace.fixture";
import { TerminalView } from "./terminal-view";

let workspace: WorkspaceUnderTest;
let tab: Tab;
let other: Tab;
let clipboard: string[];

function message(kind: TabMessage["kind"], text: string, rows?: string[]): TabMessage {
  return {
    id: crypto.randomUUID(),
    kind,
    text,
    timestamp: 1,
    isComplete: true,
    ...(rows ? { rows: rows.map((row) => ({ text: row, runs: row.startsWith("red") ? [{ start: 0, style: "color:#cc0000" }] : null })) } : {}),
  };
}

beforeEach(async () => {
  workspace = await openWorkspace(2);
  [tab, other] = workspace.tabs as [Tab, Tab];
  tab.messages.push(
    message("command", "ls -l"),
    message("output", "", ["red file", "plain file"]),
    message("system", "a notice"),
    message("command", "echo hi"),
    message("output", "", ["hi"]),
  );
  clipboard = [];
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: vi.fn(async (text: string) => void clipboard.push(text)) },
  });
  Element.prototype.scrollIntoView = vi.fn() as unknown as Element["scrollIntoView"];
  renderInWindow(
    workspace.manager,
    <div className="grid-pane">
      <TerminalView tabId={tab.id} position={1} />
      <textarea className="send-input" aria-label="composer" />
    </div>,
  );
});

afterEach(() => {
  closeWorkspace(workspace);
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

const blocks = () => screen.getAllByRole("group", { name: /^Command / });
const writes = () => workspace.fixture.bridge.callsOf("write_terminal").map((args) => String(args.data));

describe("command blocks", () => {
  it("make a focusable block of each command with its output, with labelled action buttons", () => {
    expect(blocks().map((block) => block.getAttribute("aria-label"))).toEqual(["Command ls -l", "Command echo hi"]);
    for (const block of blocks()) {
      expect(block.tabIndex).toBe(0);
      expect(within(block).getAllByRole("button").map((button) => button.textContent)).toEqual(["Copy Output", "Copy Command", "Run Again", "Attach to…"]);
    }
    // The notice between them belongs to neither.
    expect(blocks()[0]!.textContent).not.toContain("a notice");
  });

  it.each([
    ["the mouse", (block: HTMLElement, label: string) => fireEvent.click(within(block).getByRole("button", { name: label }))],
    ["the keyboard", (block: HTMLElement, label: string) => {
      block.focus();
      fireEvent.keyDown(block, { key: { "Copy Output": "o", "Copy Command": "c" }[label]! });
    }],
  ])("copy the output as plain text and the command, by %s", async (_, press) => {
    const [first] = blocks();
    await act(async () => press(first!, "Copy Output"));
    await act(async () => press(first!, "Copy Command"));
    expect(clipboard).toEqual(["red file\nplain file", "ls -l"]);
  });

  it("run the command again through the composer's send, which queues it while the tab is busy", async () => {
    await act(async () => fireEvent.click(within(blocks()[1]!).getByRole("button", { name: "Run Again" })));
    expect(writes().join("")).toContain("echo hi");
    tab.state = "working";
    const before = writes().length;
    blocks()[0]!.focus();
    await act(async () => fireEvent.keyDown(blocks()[0]!, { key: "r" }));
    expect(writes()).toHaveLength(before);
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["ls -l"]);
  });

  it("attach the block's output to the tab picked, by mouse or keyboard", async () => {
    await act(async () => fireEvent.click(within(blocks()[0]!).getByRole("button", { name: "Attach to…" })));
    const picker = screen.getByRole("dialog", { name: "Attach output to" });
    await act(async () => fireEvent.click(within(picker).getByRole("button", { name: `Attach to ${other.name}` })));
    expect(other.attachments).toHaveLength(1);
    expect(other.attachments[0]).toMatchObject({ kind: "terminal", sourceTabId: tab.id, name: `${tab.name}: ls -l` });
    expect((other.attachments[0] as { content: string }).content).toContain("$ ls -l\nred file\nplain file");
    expect(screen.queryByRole("dialog")).toBeNull();

    blocks()[1]!.focus();
    await act(async () => fireEvent.keyDown(blocks()[1]!, { key: "a" }));
    const keyed = screen.getByRole("dialog", { name: "Attach output to" });
    expect(document.activeElement?.getAttribute("aria-label")).toBe(`Attach to ${tab.name} (this tab)`);
    await act(async () => fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" }));
    expect(document.activeElement?.getAttribute("aria-label")).toBe(`Attach to ${other.name}`);
    await act(async () => fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    expect(keyed.isConnected).toBe(false);
    expect(document.activeElement).toBe(blocks()[1]);
    expect(other.attachments).toHaveLength(1);
  });

  it("take Ctrl+Shift+Up and Down from the composer to the last block and between blocks", () => {
    const composer = screen.getByRole("textbox", { name: "composer" });
    composer.focus();
    const move = (key: string) => fireEvent.keyDown(document.activeElement!, { key, ctrlKey: true, shiftKey: true });
    move("ArrowUp");
    expect(document.activeElement).toBe(blocks()[1]);
    move("ArrowUp");
    expect(document.activeElement).toBe(blocks()[0]);
    move("ArrowUp");
    expect(document.activeElement).toBe(blocks()[0]);
    move("ArrowDown");
    expect(document.activeElement).toBe(blocks()[1]);
  });
});
