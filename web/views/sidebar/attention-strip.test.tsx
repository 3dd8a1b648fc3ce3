// @vitest-environment jsdom
import { act, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { TabState } from "../../state/tabs/tab-records";
import { closeSidebar, flush, openSidebar, type SidebarUnderTest } from "./sidebar.fixture";

let under: SidebarUnderTest;
afterEach(() => closeSidebar(under));

const strip = () => document.querySelector(".sb-attention");

function setState(index: number, state: TabState): void {
  const tab = under.manager.tabs[index]!;
  act(() => {
    tab.state = state;
    under.manager.session(tab.id)!.notifyMeta();
  });
}

/** Three tabs, the third active. */
async function openThreeTabs(): Promise<void> {
  under = await openSidebar();
  await act(async () => {
    await under.manager.createTab();
    await under.manager.createTab();
  });
  await flush();
}

describe("Attention strip", () => {
  it("is absent while no tab waits", async () => {
    await openThreeTabs();
    expect(strip()).toBeNull();
  });

  it("counts the inactive tabs that wait and follows their states at once", async () => {
    await openThreeTabs();
    setState(0, "waiting");
    setState(1, "waitingForPermission");
    expect(strip()?.textContent).toBe("2 tabs need attention");
    setState(1, "working");
    expect(strip()?.textContent).toBe("1 tab needs attention");
  });

  it.each<TabState>(["error", "done"])("counts a tab in the %s state", async (state) => {
    await openThreeTabs();
    setState(0, state);
    expect(strip()?.textContent).toBe("1 tab needs attention");
  });

  it("disappears when the only waiting tab becomes the active one", async () => {
    await openThreeTabs();
    setState(0, "waiting");
    act(() => under.manager.selectTab(under.manager.tabs[0]!.id));
    expect(strip()).toBeNull();
    expect(screen.queryByText(/need/)).toBeNull();
  });
});
