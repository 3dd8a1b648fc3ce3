// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MESSAGE_COMPLETION_MS } from "../../state/transcript/screen-transcript";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { plainRow } from "../../state/transcript/transcript-row";
import { StoresProvider } from "../bindings/stores-context";
import { decoratedOutputOf } from "./decorate-output";
import { TerminalView } from "./terminal-view";
import { numberedLines, sendCommand as sendCommandTo, shellPrints as shellPrintsTo } from "./transcript.fixture";

/** "line 1" to "line <count>" as the transcript shows them. */
const lineTexts = (count: number) => numberedLines(count).split("\r\n");

/** Lines as a program prints them to a terminal. */
const printed = (lines: readonly string[]) => lines.map((line) => line + "\r\n").join("");
import { jumpTo } from "./user-scrolls";

// Every output entry that draws asks for its decorated markup, so the calls count its redraws.
vi.mock("./decorate-output", async (importOriginal) => {
  const original = await importOriginal<typeof import("./decorate-output")>();
  return { ...original, decoratedOutputOf: vi.fn(original.decoratedOutputOf) };
});

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;

beforeEach(async () => {
  ({ fixture, manager, tab } = await openMainWindow());
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

function showView(position = 1): HTMLElement {
  const { container } = render(
    <StoresProvider stores={{ tabManager: manager }}>
      <TerminalView tabId={tab.id} position={position} />
    </StoresProvider>,
  );
  return container;
}

const sendCommand = (text: string) => sendCommandTo(manager, tab, text);
const shellPrints = (text: string) => shellPrintsTo(manager, tab, text);

function outputCompletes(): void {
  act(() => {
    vi.advanceTimersByTime(MESSAGE_COMPLETION_MS);
  });
}

function preLines(container: HTMLElement): string[][] {
  return [...container.querySelectorAll("pre.msg-pre")].map((pre) => pre.textContent!.split("\n"));
}

describe("TerminalView transcript", () => {
  it("shows a new tab the gum empty state, and the transcript after the first command", async () => {
    const container = showView(2);
    expect(container.querySelector(".terminal-pane > .terminal-scroll > .empty-state")).not.toBeNull();
    expect(screen.getByText(tab.name, { selector: ".empty-gum-label" })).toBeTruthy();
    expect(container.querySelector(".message-list")).toBeNull();

    await sendCommand("ls -la");

    expect(container.querySelector(".empty-state")).toBeNull();
    const notice = container.querySelector(".message-list > .msg-system.fade-in");
    expect(notice?.textContent).toBe(tab.messages[0]!.text);
    const bubble = container.querySelector<HTMLElement>(".msg-command.fade-in")!;
    expect(bubble.style.getPropertyValue("--tab-color")).toBe(tab.color);
    expect(bubble.querySelector("span.msg-text")?.textContent).toBe("ls -la");
  });

  it("draws a command as plain text, never as markup", async () => {
    const container = showView();
    await sendCommand("echo '<b>bold</b>'");
    expect(container.querySelector(".msg-text b")).toBeNull();
    expect(container.querySelector(".msg-text")?.textContent).toBe("echo '<b>bold</b>'");
  });

  it("shows streaming dots after the messages while the last output is open", async () => {
    const container = showView();
    await sendCommand("make");
    shellPrints("compiling\r\n");
    const list = container.querySelector(".message-list")!;
    const dots = list.querySelector(".streaming-dots");
    expect(dots?.querySelectorAll("span")).toHaveLength(3);
    expect(list.lastElementChild).toBe(dots);

    outputCompletes();
    expect(list.querySelector(".streaming-dots")).toBeNull();
  });

  it("decorates agent lines of the output and keeps the renderer's colours", async () => {
    const container = showView();
    await sendCommand("claude");
    shellPrints("Working\r\n\x1b[32m  ⏺ Bash(ls)\x1b[0m\r\n  ⎿  a.txt\r\n❯\r\nplain\r\n");
    const pre = container.querySelector(".msg-output.fade-in > pre.msg-pre")!;
    expect(pre.querySelector(".claude-tool-use span")?.textContent).toBe("  ⏺ Bash(ls)");
    expect(pre.querySelector(".claude-result")?.textContent).toBe("  ⎿  a.txt");
    expect(pre.querySelector(".claude-prompt")).toBeNull();
  });

  it("draws the text of output rows, plain or styled, as text and never as markup", async () => {
    const container = showView();
    await sendCommand("cat");
    const rows = [plainRow("<img src=x>"), { text: "<b>&amp;</b>", runs: [{ start: 3, style: "color:#cc0000" }] }];
    act(() => {
      tab.messages.push({ id: "raw", kind: "output", text: "", rows, textLength: 23, timestamp: 0, isComplete: true });
      manager.session(tab.id)!.notifyContent();
    });
    expect(container.querySelector(".msg-output img, .msg-output b")).toBeNull();
    expect(preLines(container)).toEqual([["<img src=x>", "<b>&amp;</b>"]]);
  });
});

describe("TerminalView long outputs", () => {
  it("folds 51 lines to the first 20, a button for the 21 hidden and the last 10, and unfolds on click", async () => {
    const container = showView();
    await sendCommand("seq");
    shellPrints(printed(lineTexts(51)));

    const [head, tail] = preLines(container);
    expect(head).toEqual(lineTexts(20));
    expect(tail).toEqual(lineTexts(51).slice(41));
    const button = screen.getByRole("button", { name: "Show 21 more lines" });
    expect(button.className).toBe("msg-expand-btn");
    expect(button.previousElementSibling?.tagName).toBe("PRE");

    fireEvent.click(button);

    expect(tab.messages.at(-1)!.collapsed).toBe(false);
    expect(preLines(container)).toEqual([lineTexts(51)]);
    expect(container.querySelector(".msg-expand-btn")).toBeNull();
  });

  it("never folds an output of exactly 50 lines", async () => {
    const container = showView();
    await sendCommand("seq");
    shellPrints(printed(lineTexts(50)));
    expect(preLines(container)).toEqual([lineTexts(50)]);
    expect(container.querySelector(".msg-expand-btn")).toBeNull();
  });

  it("folds an output once it streams past 50 lines", async () => {
    const container = showView();
    await sendCommand("seq");
    shellPrints(printed(lineTexts(30)));
    expect(container.querySelector(".msg-expand-btn")).toBeNull();
    shellPrints(printed(lineTexts(60).slice(30)));
    expect(screen.getByRole("button", { name: "Show 30 more lines" })).toBeTruthy();
  });
});

describe("TerminalView redraws", () => {
  it("redraws only the entry of the output that grows", async () => {
    const decorated = vi.mocked(decoratedOutputOf);
    const container = showView();
    await sendCommand("first");
    shellPrints("earlier output\r\n");
    outputCompletes();
    await sendCommand("second");
    shellPrints("streaming 1\r\n");
    const streaming = tab.messages.at(-1)!;
    decorated.mockClear();

    shellPrints("streaming 2\r\n");

    const redrawn = decorated.mock.calls.map(([message]) => message);
    expect(redrawn.length).toBeGreaterThan(0);
    expect(redrawn.every((message) => message === streaming)).toBe(true);
    expect(preLines(container).at(-1)).toEqual(["streaming 1", "streaming 2"]);
  });
});

describe("TerminalView following its output", () => {
  /**
   * The layout jsdom does not do, as an engine keeps it: heights as the test sets them, and a
   * scroll position held between the top and the end, whose event comes when the test says.
   */
  function layOut(container: HTMLElement, clientHeight = 500) {
    const scroll = container.querySelector<HTMLElement>(".terminal-scroll")!;
    const box = { scrollHeight: clientHeight, clientHeight, scrollTop: 0 };
    const end = () => Math.max(box.scrollHeight - box.clientHeight, 0);
    const place = (top: number) => {
      box.scrollTop = Math.min(Math.max(top, 0), end());
    };
    Object.defineProperty(scroll, "scrollHeight", { configurable: true, get: () => box.scrollHeight });
    Object.defineProperty(scroll, "clientHeight", { configurable: true, get: () => box.clientHeight });
    Object.defineProperty(scroll, "scrollTop", { configurable: true, get: () => box.scrollTop, set: place });
    return {
      scroll,
      get top() {
        return box.scrollTop;
      },
      get fromEnd() {
        return end() - box.scrollTop;
      },
      /** The content is laid out this tall; shorter than the view's place, it pulls the view up to its end. */
      contentIs(height: number) {
        box.scrollHeight = height;
        place(box.scrollTop);
      },
      /** The view is moved, by whatever moves it, and its scroll event comes. */
      movesTo(top: number) {
        place(top);
        fireEvent.scroll(scroll);
      },
    };
  }
  type Layout = ReturnType<typeof layOut>;

  async function followedTranscript() {
    const container = showView();
    await sendCommand("tail -f log");
    shellPrints("first\r\n");
    return { container, layout: layOut(container) };
  }

  /** A batch of output whose lines make the content this tall. */
  function batchMakesContent(layout: Layout, height: number): void {
    layout.contentIs(height);
    shellPrints("more\r\n");
  }

  const scrollButton = (container: HTMLElement) => container.querySelector(".scroll-bottom-btn");

  it("puts every batch at the end at once, however tall, and offers no button there", async () => {
    const { container, layout } = await followedTranscript();
    for (const height of [700, 5000, 5020, 60000]) {
      batchMakesContent(layout, height);
      expect(layout.fromEnd).toBe(0);
    }
    expect(scrollButton(container)).toBeNull();
  });

  it.each([
    [
      "the view reports its place before the frame, short of the grown content's end",
      (layout: Layout) => {
        layout.contentIs(9000);
        layout.movesTo(layout.top);
      },
    ],
    [
      "a redraw lays out shorter content for a moment, pulling the view up, and then the lines come back",
      (layout: Layout) => {
        layout.contentIs(2820);
        layout.contentIs(3000);
        layout.movesTo(layout.top);
      },
    ],
    [
      "a fold shortens the content and pulls the view up to its new end",
      (layout: Layout) => {
        layout.contentIs(1200);
        layout.movesTo(layout.top);
      },
    ],
  ])("keeps following when %s", async (_case, layoutMoves) => {
    const { layout } = await followedTranscript();
    batchMakesContent(layout, 3000);
    layoutMoves(layout);
    batchMakesContent(layout, Math.max(layout.top + 600, 1500));
    expect(layout.fromEnd).toBe(0);
  });

  /** Ways the user moves the view up from the end, each ending with the view 300 px higher. */
  const userScrollsUp: [string, (layout: Layout) => void][] = [
    [
      "the wheel",
      (layout) => {
        fireEvent.wheel(layout.scroll, { deltaY: -300 });
        layout.movesTo(layout.top - 300);
      },
    ],
    [
      "the wheel, its scroll coming only after the next batch",
      (layout) => {
        fireEvent.wheel(layout.scroll, { deltaY: -300 });
        layout.scroll.scrollTop = layout.top - 300;
      },
    ],
    [
      "the scroll bar",
      (layout) => {
        fireEvent.pointerDown(layout.scroll);
        layout.movesTo(layout.top - 100);
        layout.movesTo(layout.top - 200);
        fireEvent.pointerUp(window);
      },
    ],
    [
      "Page Up",
      (layout) => {
        fireEvent.keyDown(layout.scroll, { key: "PageUp" });
        layout.movesTo(layout.top - 300);
      },
    ],
    [
      "a jump to a search match",
      (layout) => {
        const match = layout.scroll.querySelector("pre")!;
        Element.prototype.scrollIntoView = function (this: Element) {
          if (this === match) layout.scroll.scrollTop = layout.top - 300;
        };
        jumpTo(match);
      },
    ],
  ];

  it.each(userScrollsUp)("stops following once the user scrolls up with %s: new output leaves the view there", async (_case, scrollUp) => {
    const { container, layout } = await followedTranscript();
    batchMakesContent(layout, 3000);
    scrollUp(layout);
    for (const height of [3400, 8000]) {
      batchMakesContent(layout, height);
      expect(layout.top).toBe(2200);
    }
    expect(scrollButton(container)).not.toBeNull();
  });

  it("follows again once the user scrolls back to the end, and not while short of it", async () => {
    const { container, layout } = await followedTranscript();
    batchMakesContent(layout, 3000);
    fireEvent.wheel(layout.scroll, { deltaY: -1500 });
    layout.movesTo(1000);
    layout.movesTo(2400);
    batchMakesContent(layout, 3500);
    expect(layout.top).toBe(2400);

    layout.movesTo(3000);
    expect(scrollButton(container)).toBeNull();
    batchMakesContent(layout, 4000);
    expect(layout.fromEnd).toBe(0);
  });

  it("jumps to the end with the ↓ button and follows from there", async () => {
    const { container, layout } = await followedTranscript();
    batchMakesContent(layout, 3000);
    fireEvent.wheel(layout.scroll, { deltaY: -2300 });
    layout.movesTo(200);
    const button = screen.getByRole("button", { name: "Scroll to the end" });
    expect(button.textContent).toBe("↓");
    expect(button.className).toBe("scroll-bottom-btn");

    fireEvent.click(button);

    expect(layout.fromEnd).toBe(0);
    expect(scrollButton(container)).toBeNull();
    batchMakesContent(layout, 6000);
    expect(layout.fromEnd).toBe(0);
  });

  it("leaves the view on the lines of an output the user unfolds", async () => {
    const { layout } = await followedTranscript();
    layout.contentIs(1500);
    shellPrints(numberedLines(60) + "\r\n");
    const top = layout.top;
    fireEvent.click(screen.getByRole("button", { name: /^Show \d+ more lines$/ }));
    batchMakesContent(layout, 2500);
    expect(layout.top).toBe(top);
  });

  it.each([
    ["200 px", 700],
    ["150 px", 650],
  ])("offers no ↓ button when the content is only %s taller than the view", async (_case, height) => {
    const { container, layout } = await followedTranscript();
    batchMakesContent(layout, height);
    fireEvent.wheel(layout.scroll, { deltaY: -height });
    layout.movesTo(0);
    expect(scrollButton(container)).toBeNull();
  });
});
