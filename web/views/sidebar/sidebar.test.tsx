// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { closeSidebar, flush, openSidebar, showLibraryPage, type SidebarUnderTest } from "./sidebar.fixture";

let under: SidebarUnderTest;
afterEach(() => closeSidebar(under));

const sectionTitles = () => [...document.querySelectorAll(".sb-section-header .section-header")].map((title) => title.textContent);

describe("Sidebar", () => {
  it("opens on the Sessions page and switches to the Library page", async () => {
    under = await openSidebar();
    expect(sectionTitles()).toEqual(["Sessions", "Processes"]);
    expect(screen.getByRole("button", { name: /Sessions/ }).className).toBe("sb-page-btn active");
    await showLibraryPage();
    expect(sectionTitles()).toEqual(["Commands", "History"]);
    expect(screen.getByRole("button", { name: /Library/ }).className).toBe("sb-page-btn active");
  });

  it("lists a session card per tab and creates a tab from the + button", async () => {
    under = await openSidebar();
    fireEvent.click(screen.getByTitle("New terminal (Ctrl+Shift+T)"));
    await flush();
    expect(under.manager.tabs).toHaveLength(2);
    expect(document.querySelector(".sb-card-list")!.children).toHaveLength(2);
  });

  it("disables the + button when no more terminals may be opened in either window", async () => {
    under = await openSidebar();
    for (let count = 1; count < 6; count += 1) {
      fireEvent.click(screen.getByTitle("New terminal (Ctrl+Shift+T)"));
      await flush();
    }
    expect((screen.getByTitle("New terminal (Ctrl+Shift+T)") as HTMLButtonElement).disabled).toBe(false);
    act(() => under.fixture.bridge.emit("pimlet:tab-count", { source: "overflow", count: 6 }));
    const button = screen.getByTitle("Maximum 12 terminals") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
  });

  it("turns to the Changes page of a worktree tab from its card's change count", async () => {
    under = await openSidebar();
    under.fixture.bridge.answer("worktree_status", () => ({ branch: "pimlet/left", base: "main", ahead: 1, behind: 0, files: [] }));
    const second = (await under.manager.createTab("left"))!;
    second.worktree = { path: "/w/left", branch: "pimlet/left", base: "main", repo: "/w/project" };
    second.worktreeChanges = { files: 3, added: 120, removed: 14, ahead: 1 };
    act(() => under.manager.session(second.id)!.notifyMeta());
    await flush();
    fireEvent.click(screen.getByTitle("Review the changes"));
    await flush();
    expect(under.manager.activeTabId).toBe(second.id);
    expect(screen.getByRole("button", { name: /Changes/ }).className).toBe("sb-page-btn active");
    expect(document.querySelector(".changes-branch")?.textContent).toContain("pimlet/left");
  });

  it("opens the settings window from the footer", async () => {
    under = await openSidebar();
    expect(screen.getByAltText("Pimlet").getAttribute("src")).toBe("/pimlet-wordmark.svg");
    expect(screen.getByText("v0.4.0")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Settings"));
    await flush();
    expect(under.fixture.bridge.windows.get("settings")?.url).toBe("index.html?window=settings");
  });

  it.each([
    ["New command", "new-command"],
    ["New folder", "new-folder"],
  ])("opens the %s window from the Commands section", async (title, label) => {
    under = await openSidebar();
    await showLibraryPage();
    fireEvent.click(screen.getByTitle(title));
    await flush();
    expect(under.fixture.bridge.windows.get(label)?.url).toBe(`index.html?window=${label}`);
  });
});
