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
import { handleOutput, sendCommand as send } from "../../state/transcript/output-pipeline";

/** Output waits for the next animation frame at most this long. */
const FRAME_MS = 16;

// Every output entry that draws asks for its decorated markup, so the calls count its redraws.
vi.mock("./decorate-output", async (importOriginal) => {
  const original = await importOriginal<typeof import("./decorate-output")>();
  return { ...original, decoratedOutputOf: vi.fn(original.decoratedOutputOf) };
});

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;
let scrollIntoView: ReturnType<typeof vi.fn>;

beforeEach(async () => {
  ({ fixture, manager, tab } = await openMainWindow());
  scrollIntoView = vi.fn();
  Element.prototype.scrollIntoView = scrollIntoView as unknown as Element["scrollIntoView"];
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

/** Sends a command, and the shell echoes it: its output starts on the line after. */
async function sendCommand(text: string): Promise<void> {
  await act(async () => {
    await send(manager.session(tab.id)!, text);
  });
  shellPrints(text + "\r\n");
}

/** Output from the shell, flushed into the transcript as one batch, and the frame after it that follows it. */
function shellPrints(text: string): void {
  act(() => {
    handleOutput(manager.session(tab.id)!, text);
    vi.advanceTimersByTime(FRAME_MS);
  });
  act(() => {
    vi.advanceTimersByTime(FRAME_MS);
  });
}

function outputCompletes(): void {
  act(() => {
    vi.advanceTimersByTime(MESSAGE_COMPLETION_MS);
  });
}

function numberedLines(count: number): string[] {
  return Array.from({ length: count }, (_, index) => `line ${index + 1}`);
}

/** Lines as a program prints them to a terminal. */
function printed(lines: readonly string[]): string {
  return lines.map((line) => line + "\r\n").join("");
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

  it("shows streaming dots while the last output is open, and an end marker after the list", async () => {
    const container = showView();
    await sendCommand("make");
    shellPrints("compiling\r\n");
    const list = container.querySelector(".message-list")!;
    const dots = list.querySelector(".streaming-dots");
    expect(dots?.querySelectorAll("span")).toHaveLength(3);
    expect(list.lastElementChild?.previousElementSibling).toBe(dots);
    expect(list.lastElementChild?.childNodes).toHaveLength(0);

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
    shellPrints(printed(numberedLines(51)));

    const [head, tail] = preLines(container);
    expect(head).toEqual(numberedLines(20));
    expect(tail).toEqual(numberedLines(51).slice(41));
    const button = screen.getByRole("button", { name: "Show 21 more lines" });
    expect(button.className).toBe("msg-expand-btn");
    expect(button.previousElementSibling?.tagName).toBe("PRE");

    fireEvent.click(button);

    expect(tab.messages.at(-1)!.collapsed).toBe(false);
    expect(preLines(container)).toEqual([numberedLines(51)]);
    expect(container.querySelector(".msg-expand-btn")).toBeNull();
  });

  it("never folds an output of exactly 50 lines", async () => {
    const container = showView();
    await sendCommand("seq");
    shellPrints(printed(numberedLines(50)));
    expect(preLines(container)).toEqual([numberedLines(50)]);
    expect(container.querySelector(".msg-expand-btn")).toBeNull();
  });

  it("folds an output once it streams past 50 lines", async () => {
    const container = showView();
    await sendCommand("seq");
    shellPrints(printed(numberedLines(30)));
    expect(container.querySelector(".msg-expand-btn")).toBeNull();
    shellPrints(printed(numberedLines(60).slice(30)));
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

describe("TerminalView scrolling", () => {
  interface Metrics {
    scrollHeight: number;
    clientHeight: number;
    scrollTop: number;
  }

  function measure(container: HTMLElement, metrics: Metrics): void {
    const scroll = container.querySelector(".terminal-scroll")!;
    for (const key of Object.keys(metrics) as (keyof Metrics)[]) {
      Object.defineProperty(scroll, key, { configurable: true, get: () => metrics[key] });
    }
  }

  function scrollTo(container: HTMLElement, metrics: Metrics): void {
    measure(container, metrics);
    fireEvent.scroll(container.querySelector(".terminal-scroll")!);
  }

  async function transcriptWithOutput(): Promise<HTMLElement> {
    const container = showView();
    await sendCommand("tail -f log");
    shellPrints("first\r\n");
    return container;
  }

  function endMarker(container: HTMLElement): Element {
    return container.querySelector(".message-list")!.lastElementChild!;
  }

  it("follows new output to the end marker while within 100 px of the bottom", async () => {
    const container = await transcriptWithOutput();
    scrollTo(container, { scrollHeight: 1000, clientHeight: 500, scrollTop: 401 });
    scrollIntoView.mockClear();

    shellPrints("more\r\n");

    expect(scrollIntoView).toHaveBeenCalledWith({ behavior: "smooth", block: "end" });
    expect(scrollIntoView.mock.contexts.at(-1)).toBe(endMarker(container));
  });

  it("keeps following when one batch adds more than 100 px", async () => {
    const container = await transcriptWithOutput();
    scrollTo(container, { scrollHeight: 1000, clientHeight: 500, scrollTop: 500 });
    scrollIntoView.mockClear();

    measure(container, { scrollHeight: 1400, clientHeight: 500, scrollTop: 500 });
    shellPrints(printed(numberedLines(20)));

    expect(scrollIntoView).toHaveBeenCalled();
  });

  it("stays put when scrolled up, and offers the ↓ button that jumps back", async () => {
    const container = await transcriptWithOutput();
    expect(container.querySelector(".scroll-bottom-btn")).toBeNull();
    scrollTo(container, { scrollHeight: 1000, clientHeight: 500, scrollTop: 400 });
    scrollIntoView.mockClear();

    shellPrints("more\r\n");
    expect(scrollIntoView).not.toHaveBeenCalled();

    const button = screen.getByRole("button", { name: "Scroll to the end" });
    expect(button.textContent).toBe("↓");
    expect(button.className).toBe("scroll-bottom-btn");
    fireEvent.click(button);
    expect(scrollIntoView.mock.contexts.at(-1)).toBe(endMarker(container));

    scrollTo(container, { scrollHeight: 1000, clientHeight: 500, scrollTop: 420 });
    expect(container.querySelector(".scroll-bottom-btn")).toBeNull();
  });

  it.each([
    ["200 px", 700],
    ["150 px", 650],
  ])("offers no ↓ button when the content is only %s taller than the view", async (_case, scrollHeight) => {
    const container = await transcriptWithOutput();
    scrollTo(container, { scrollHeight, clientHeight: 500, scrollTop: 0 });
    expect(container.querySelector(".scroll-bottom-btn")).toBeNull();
  });
});
