// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";
import { QUEUE_DRAG_TYPE } from "../shared/drag-types";
import { PromptQueueView } from "./prompt-queue-view";
import { enqueuePrompt } from "../../state/tabs/prompt-queue";

let fixture: TabManagerFixture;
let manager: TabManager;
let current: Tab;

beforeEach(async () => {
  ({ fixture, manager, tab: current } = await openMainWindow());
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
});

function queue(...texts: string[]): void {
  act(() => {
    for (const text of texts) enqueuePrompt(manager.session(current.id)!, text);
  });
}

function showQueue(compact = false) {
  return render(
    <StoresProvider stores={{ tabManager: manager }}>
      <PromptQueueView tabId={current.id} compact={compact} />
    </StoresProvider>,
  );
}

function queuedTexts(): string[] {
  return current.queue.map((prompt) => prompt.text);
}

function cardOf(text: string): HTMLElement {
  return screen.getByText(text).closest(".queue-card") as HTMLElement;
}

/** The part of DataTransfer a drag between cards uses; jsdom has none. */
function dataTransfer() {
  const data = new Map<string, string>();
  return {
    effectAllowed: "none",
    dropEffect: "none",
    setData: (type: string, value: string) => data.set(type, value),
    getData: (type: string) => data.get(type) ?? "",
    get types() {
      return [...data.keys()];
    },
  };
}

describe("PromptQueueView layout", () => {
  it("draws nothing while the queue is empty", () => {
    const { container } = showQueue();
    expect(container.innerHTML).toBe("");
  });

  it.each([
    [1, false],
    [2, true],
    [3, true],
  ])("with %i queued prompts shows the count, and Clear all only for two or more (%s)", (count, offersClear) => {
    queue(...Array.from({ length: count }, (_, index) => `prompt ${index + 1}`));
    showQueue();
    expect(document.querySelector(".prompt-queue-label")?.textContent).toBe(`Queued (${count})`);
    expect(screen.queryByRole("button", { name: "Clear all" }) !== null).toBe(offersClear);
  });

  it("numbers the cards in queue order in the tab's colour, each with its grip", () => {
    queue("run tests", "fix lint");
    showQueue(true);
    expect(document.querySelector(".prompt-queue")?.className).toBe("prompt-queue prompt-queue-compact");
    const cards = [...document.querySelectorAll<HTMLElement>(".queue-card")];
    expect(cards.map((card) => card.querySelector(".queue-card-number")?.textContent)).toEqual(["#1", "#2"]);
    expect(cards[0]!.style.getPropertyValue("--queue-accent")).toBe(current.color);
    expect(cards[0]!.getAttribute("draggable")).toBe("true");
    const handle = cards[0]!.querySelector(".queue-card-handle[title='Drag to reorder']")!;
    const grip = handle.querySelector("svg")!;
    expect([grip.getAttribute("viewBox"), grip.getAttribute("fill"), grip.getAttribute("opacity")]).toEqual([
      "0 0 8 14",
      "currentColor",
      "0.4",
    ]);
    expect([...grip.querySelectorAll("circle")].map((dot) => `${dot.getAttribute("cx")},${dot.getAttribute("cy")},${dot.getAttribute("r")}`)).toEqual(
      ["2,2,1.2", "6,2,1.2", "2,7,1.2", "6,7,1.2", "2,12,1.2", "6,12,1.2"],
    );
  });

  it("marks only the cards that arrived since the last redraw as new", () => {
    queue("first");
    showQueue();
    expect(cardOf("first").className).toBe("queue-card queue-card-new");
    queue("second");
    expect(cardOf("first").className).toBe("queue-card");
    expect(cardOf("second").className).toBe("queue-card queue-card-new");
  });

  it("clears the whole queue and removes single prompts", () => {
    queue("a", "b", "c");
    showQueue();
    fireEvent.click(cardOf("b").querySelector("button[title='Remove from queue']")!);
    expect(queuedTexts()).toEqual(["a", "c"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear all" }));
    expect(current.queue).toEqual([]);
    expect(document.querySelector(".prompt-queue")).toBeNull();
  });
});

describe("PromptQueueView editing a prompt", () => {
  function startEditing(text: string): HTMLTextAreaElement {
    fireEvent.click(screen.getByTitle("Click to edit"));
    const field = document.querySelector<HTMLTextAreaElement>("textarea.queue-card-edit")!;
    expect(field.value).toBe(text);
    return field;
  }

  it("opens a focused field with the text selected and no dragging", () => {
    queue("run tests");
    showQueue();
    const field = startEditing("run tests");
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "run tests".length]);
    expect(field.rows).toBe(1);
    expect(cardOf("#1").getAttribute("draggable")).toBe("false");
  });

  it.each([
    ["Enter", (field: HTMLTextAreaElement) => fireEvent.keyDown(field, { key: "Enter" })],
    ["leaving the field", (field: HTMLTextAreaElement) => fireEvent.blur(field)],
  ])("commits the draft on %s, its leading spaces kept and its trailing ones dropped", (_name, leave) => {
    queue("run tests");
    showQueue();
    const field = startEditing("run tests");
    fireEvent.change(field, { target: { value: "  run all tests  " } });
    leave(field);
    expect(queuedTexts()).toEqual(["  run all tests"]);
    expect(screen.getByTitle("Click to edit").textContent).toBe("  run all tests");
  });

  it("keeps the old text on Escape even though the field then loses focus", () => {
    queue("run tests");
    showQueue();
    const field = startEditing("run tests");
    fireEvent.change(field, { target: { value: "something else" } });
    // The field's blur can arrive before the cancelled edit has left the page.
    act(() => {
      fireEvent.keyDown(field, { key: "Escape" });
      fireEvent.blur(field);
    });
    expect(queuedTexts()).toEqual(["run tests"]);
    expect(screen.getByTitle("Click to edit").textContent).toBe("run tests");
  });

  it.each([
    ["blank", "   "],
    ["the same but for trailing spaces", "run tests  "],
  ])("changes nothing for a draft that is %s", (_name, draft) => {
    queue("run tests");
    showQueue();
    const field = startEditing("run tests");
    const version = manager.getTabVersion(current.id);
    fireEvent.change(field, { target: { value: draft } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(queuedTexts()).toEqual(["run tests"]);
    expect(manager.getTabVersion(current.id)).toBe(version);
    expect(document.querySelector("textarea")).toBeNull();
  });

  it("lets Shift+Enter through to the field instead of committing", () => {
    queue("run tests");
    showQueue();
    const field = startEditing("run tests");
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    expect(document.querySelector("textarea")).toBe(field);
  });
});

describe("PromptQueueView reordering by drag", () => {
  function dragOnto(fromText: string, onto: () => Element): void {
    const transfer = dataTransfer();
    fireEvent.dragStart(cardOf(fromText), { dataTransfer: transfer });
    expect(transfer.getData(QUEUE_DRAG_TYPE)).toBe(current.queue.find((prompt) => prompt.text === fromText)!.id);
    expect(transfer.effectAllowed).toBe("move");
    fireEvent.dragOver(onto(), { dataTransfer: transfer });
    fireEvent.drop(onto(), { dataTransfer: transfer });
    fireEvent.dragEnd(cardOf(fromText), { dataTransfer: transfer });
  }

  const endZone = () => document.querySelector(".queue-drop-end")!;

  it.each([
    ["the first onto the end zone makes it last", "a", endZone, ["b", "c", "a"]],
    ["the third onto the first card makes it first", "c", () => cardOf("a"), ["c", "a", "b"]],
    ["a card onto itself changes nothing", "b", () => cardOf("b"), ["a", "b", "c"]],
  ])("%s", (_name, dragged, onto, order) => {
    queue("a", "b", "c");
    showQueue();
    dragOnto(dragged, onto);
    expect(queuedTexts()).toEqual(order);
    expect(document.querySelector(".queue-drop-end")).toBeNull();
  });

  it("shows the end zone and the drop marker only during its own drag", () => {
    queue("a", "b");
    showQueue();
    expect(document.querySelector(".queue-drop-end")).toBeNull();
    const transfer = dataTransfer();
    fireEvent.dragStart(cardOf("a"), { dataTransfer: transfer });
    expect(cardOf("a").className).toContain("queue-card-dragging");
    fireEvent.dragOver(cardOf("b"), { dataTransfer: transfer });
    expect(cardOf("b").className).toContain("queue-card-drop-above");
    expect(transfer.dropEffect).toBe("move");
    fireEvent.dragOver(endZone(), { dataTransfer: transfer });
    expect(endZone().className).toBe("queue-drop-end queue-drop-end-active");
    expect(cardOf("b").className).not.toContain("queue-card-drop-above");
    fireEvent.dragEnd(cardOf("a"), { dataTransfer: transfer });
    expect(document.querySelector(".queue-drop-end")).toBeNull();
    expect(queuedTexts()).toEqual(["a", "b"]);
  });

  it("ignores a drop from another tab's queue", () => {
    queue("a", "b");
    showQueue();
    const transfer = dataTransfer();
    transfer.setData(QUEUE_DRAG_TYPE, "elsewhere");
    fireEvent.dragOver(cardOf("a"), { dataTransfer: transfer });
    fireEvent.drop(cardOf("a"), { dataTransfer: transfer });
    expect(queuedTexts()).toEqual(["a", "b"]);
  });
});

describe("PromptQueueView from the keyboard", () => {
  it("moves a prompt with Alt+ArrowUp and Alt+ArrowDown and keeps the focus on it", () => {
    queue("first", "second", "third");
    showQueue();
    const text = () => cardOf("third").querySelector<HTMLElement>(".queue-card-text")!;
    text().focus();
    fireEvent.keyDown(text(), { key: "ArrowUp", altKey: true });
    expect(queuedTexts()).toEqual(["first", "third", "second"]);
    expect(document.activeElement).toBe(text());
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp", altKey: true });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp", altKey: true });
    expect(queuedTexts()).toEqual(["third", "first", "second"]);
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown", altKey: true });
    expect(queuedTexts()).toEqual(["first", "third", "second"]);
    // The focus alone does not tell a screen reader that the prompt moved.
    expect(screen.getByRole("status").textContent).toBe('Moved "third" to position 2 of 3');
  });

  it("edits a prompt reached with Tab: Enter opens the editor, Escape keeps the old text", () => {
    queue("first", "second");
    showQueue();
    const text = cardOf("first").querySelector<HTMLElement>(".queue-card-text")!;
    expect(text.tabIndex).toBe(0);
    expect(text.getAttribute("role")).toBe("button");
    fireEvent.keyDown(text, { key: "Enter" });
    const editor = screen.getByRole("textbox", { name: "Edit queued prompt 1" });
    fireEvent.change(editor, { target: { value: "changed" } });
    fireEvent.keyDown(editor, { key: "Escape" });
    expect(queuedTexts()).toEqual(["first", "second"]);
    fireEvent.keyDown(cardOf("first").querySelector(".queue-card-text")!, { key: " " });
    const again = screen.getByRole("textbox", { name: "Edit queued prompt 1" });
    fireEvent.change(again, { target: { value: "changed" } });
    fireEvent.keyDown(again, { key: "Enter" });
    expect(queuedTexts()).toEqual(["changed", "second"]);
  });

  it("names its remove buttons", () => {
    queue("first");
    showQueue();
    expect(screen.getByRole("button", { name: "Remove from queue" }).textContent).toBe("×");
  });
});
