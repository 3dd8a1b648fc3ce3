// @vitest-environment jsdom
import { act, fireEvent } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { Tab } from "../../state/tabs/tab-records";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "../workspace/workspace.fixture";
import { TerminalView } from "./terminal-view";
import { FIRST_ITEMS, ITEMS_PER_STEP } from "./use-earlier-items-later";

let workspace: WorkspaceUnderTest;
let tab: Tab;

beforeEach(async () => {
  workspace = await openWorkspace(1);
  [tab] = workspace.tabs as [Tab];
  Element.prototype.scrollIntoView = vi.fn() as unknown as Element["scrollIntoView"];
});

afterEach(() => {
  closeWorkspace(workspace);
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

it("draws a long transcript's end first and the rest above it a step at a time, the view kept where it was", () => {
  const blocks = 100;
  for (let index = 0; index < blocks; index++) {
    tab.messages.push({ id: `c${index}`, kind: "command", text: `step ${index}`, timestamp: 1, isComplete: true });
  }
  const { container } = renderInWindow(workspace.manager, <TerminalView tabId={tab.id} position={1} />);
  const drawn = () => [...container.querySelectorAll(".command-block")].map((block) => block.getAttribute("aria-label"));
  const scroll = container.querySelector<HTMLElement>(".terminal-scroll")!;
  expect(drawn()).toHaveLength(FIRST_ITEMS);
  expect(drawn().at(-1)).toBe(`Command step ${blocks - 1}`);

  // Each block stands 10 pixels tall here; the user has scrolled up to look 30 pixels above the bottom.
  Object.defineProperty(scroll, "scrollHeight", { configurable: true, get: () => container.querySelectorAll(".command-block").length * 10 });
  fireEvent.wheel(scroll, { deltaY: -30 });
  scroll.scrollTop = FIRST_ITEMS * 10 - 30;
  fireEvent.scroll(scroll);
  act(() => {
    vi.advanceTimersByTime(16);
  });
  expect(drawn()).toHaveLength(FIRST_ITEMS + ITEMS_PER_STEP);
  expect(scroll.scrollHeight - scroll.scrollTop).toBe(30);

  for (let step = 0; step < Math.ceil(blocks / ITEMS_PER_STEP); step++) {
    act(() => {
      vi.advanceTimersByTime(16);
    });
  }
  expect(drawn()).toHaveLength(blocks);
  expect(drawn()[0]).toBe("Command step 0");
});
