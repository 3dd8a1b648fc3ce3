// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";
import { TerminalView } from "../terminal/terminal-view";
import { numberedLines, sendCommand, shellPrints } from "../terminal/transcript.fixture";
import { SearchBar } from "./search-bar";

/** The browser's highlight registry, which jsdom lacks: each highlight is the set of its ranges. */
class Highlight extends Set<Range> {
  constructor(...ranges: Range[]) {
    super(ranges);
  }
}

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;
let highlights: Map<string, Highlight>;
let scrollIntoView: ReturnType<typeof vi.fn>;

beforeEach(async () => {
  ({ fixture, manager, tab } = await openMainWindow());
  highlights = new Map();
  vi.stubGlobal("CSS", { highlights });
  vi.stubGlobal("Highlight", Highlight);
  scrollIntoView = vi.fn();
  Element.prototype.scrollIntoView = scrollIntoView as unknown as Element["scrollIntoView"];
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
  vi.unstubAllGlobals();
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

async function transcriptOf(command: string, lines: string): Promise<void> {
  await sendCommand(manager, tab, command);
  shellPrints(manager, tab, lines + "\r\n");
}

function openBar(onClose = () => {}): HTMLElement {
  render(
    <StoresProvider stores={{ tabManager: manager }}>
      <div className="grid-pane grid-pane-active">
        <TerminalView tabId={tab.id} position={1} />
      </div>
      <SearchBar onClose={onClose} />
    </StoresProvider>,
  );
  return screen.getByPlaceholderText("Search terminal...");
}

function search(input: HTMLElement, query: string): void {
  fireEvent.change(input, { target: { value: query } });
}

/** The transcript searched again after it changed, once it paused. */
async function searchedAgain(): Promise<void> {
  await act(async () => {
    vi.advanceTimersByTime(200);
  });
}

const counted = () => document.querySelector(".search-bar-count")!.textContent;
const painted = () => [...(highlights.get("pimlet-search") ?? [])];
const currentMatch = () => [...(highlights.get("pimlet-search-current") ?? [])][0];
/** The line the current match is drawn in. */
const currentLine = () => {
  const range = currentMatch()!;
  const text = range.startContainer.textContent!;
  const start = text.lastIndexOf("\n", range.startOffset) + 1;
  const end = text.indexOf("\n", range.startOffset);
  return text.slice(start, end < 0 ? undefined : end);
};
const brought = () => scrollIntoView.mock.contexts.at(-1) as Element | undefined;
const isFolded = () => document.querySelector(".msg-expand-btn") !== null;

describe("search bar", () => {
  it("counts matches and steps through them with Enter and Shift+Enter, wrapping around", async () => {
    await transcriptOf("make", numberedLines(17).replaceAll(/\d+/g, "$& Done"));
    const input = openBar();
    expect(document.activeElement).toBe(input);
    search(input, "done");
    expect(counted()).toBe("1 of 17");
    expect(currentLine()).toBe("line 1 Done");
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(counted()).toBe("3 of 17");
    expect(currentLine()).toBe("line 3 Done");
    for (let press = 0; press < 3; press++) fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    expect(counted()).toBe("17 of 17");
    expect(painted()).toHaveLength(17);
  });

  it("matches case only while Aa is on", async () => {
    await transcriptOf("make", "Done\nline 2 Done");
    const input = openBar();
    search(input, "done");
    fireEvent.click(screen.getByText("Aa"));
    expect(counted()).toBe("No matches");
    expect(painted()).toHaveLength(0);
    fireEvent.click(screen.getByText("Aa"));
    expect(counted()).toBe("1 of 2");
  });

  it("searches again when the active transcript changes, keeping the current match", async () => {
    await transcriptOf("make", "step Done\nstep Done");
    const input = openBar();
    search(input, "done");
    fireEvent.keyDown(input, { key: "Enter" });
    shellPrints(manager, tab, "Done at last\r\n");
    await searchedAgain();
    expect(counted()).toBe("2 of 3");
  });

  it("counts the matches a fold hides, and unfolds the output only to show one of them", async () => {
    await transcriptOf("seq", numberedLines(200, "row-"));
    const input = openBar();
    expect(isFolded()).toBe(true);

    // row-19 is drawn among the first lines, row-190 is folded away, row-191 to row-199 are drawn last.
    search(input, "row-19");
    expect(counted()).toBe("1 of 11");
    expect(painted()).toHaveLength(10);
    expect(currentLine()).toBe("row-19");
    expect(brought()?.textContent).toContain("row-19\n");
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    expect(counted()).toBe("11 of 11");
    expect(currentLine()).toBe("row-199");
    expect(isFolded()).toBe(true);

    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(counted()).toBe("2 of 11");
    expect(tab.messages.at(-1)!.collapsed).toBe(false);
    expect(isFolded()).toBe(false);
    await searchedAgain();
    expect(counted()).toBe("2 of 11");
    expect(painted()).toHaveLength(11);
    expect(currentLine()).toBe("row-190");
    expect(brought()).toBe(currentMatch()!.startContainer.parentElement);
  });

  it("closes on Escape and on its close button", async () => {
    const onClose = vi.fn();
    const input = openBar(onClose);
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(screen.getByTitle("Close search"));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
