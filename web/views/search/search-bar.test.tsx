// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import { StoresProvider } from "../bindings/stores-context";
import { SearchBar } from "./search-bar";

let fixture: TabManagerFixture;
let pane: HTMLElement;

beforeEach(() => {
  pane = document.createElement("div");
  pane.className = "grid-pane grid-pane-active";
  pane.innerHTML =
    `<div class="terminal-scroll"><div class="message-list">` +
    Array.from({ length: 17 }, (_, index) => `<div class="msg-output"><pre class="msg-pre">line ${index} Done</pre></div>`).join("") +
    `</div></div>`;
  document.body.append(pane);
});

afterEach(() => {
  cleanup();
  pane.remove();
  closeMainWindow(fixture);
});

async function openBar(onClose = () => {}) {
  const opened = await openMainWindow();
  fixture = opened.fixture;
  render(
    <StoresProvider stores={{ tabManager: opened.manager }}>
      <SearchBar onClose={onClose} />
    </StoresProvider>,
  );
  return { ...opened, input: screen.getByPlaceholderText("Search terminal...") };
}

describe("search bar", () => {
  it("counts matches and steps through them with Enter and Shift+Enter, wrapping around", async () => {
    const { input } = await openBar();
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "done" } });
    expect(screen.getByText("1 of 17")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(screen.getByText("3 of 17")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    expect(screen.getByText("17 of 17")).toBeTruthy();
  });

  it("matches case only while Aa is on", async () => {
    const { input } = await openBar();
    fireEvent.change(input, { target: { value: "done" } });
    fireEvent.click(screen.getByText("Aa"));
    expect(screen.getByText("No matches")).toBeTruthy();
    fireEvent.click(screen.getByText("Aa"));
    expect(screen.getByText("1 of 17")).toBeTruthy();
  });

  it("searches again when the active transcript changes", async () => {
    const { input, manager, tab } = await openBar();
    fireEvent.change(input, { target: { value: "done" } });
    pane.querySelector(".message-list")!.insertAdjacentHTML("beforeend", `<div class="msg-system">Done at last</div>`);
    act(() => manager.session(tab.id)!.notifyContent());
    await act(async () => {
      vi.advanceTimersByTime(200);
    });
    expect(screen.getByText("1 of 18")).toBeTruthy();
  });

  it("closes on Escape and on its close button", async () => {
    const onClose = vi.fn();
    const { input } = await openBar(onClose);
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(screen.getByTitle("Close search"));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
