// @vitest-environment jsdom
import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { closeSidebar, detectedProcess, flush, openSidebar, showLibraryPage, type SidebarUnderTest } from "./sidebar.fixture";

let under: SidebarUnderTest;
afterEach(() => closeSidebar(under));

// Its glyph is "×"; its name says what it does.
const stopButton = () => screen.getByRole("button", { name: /^(Stop process|Force stop \(SIGKILL\))$/ });
const kills = () => under.fixture.bridge.callsOf("kill_process");

describe("Processes section", () => {
  it("says so when no process is running", async () => {
    under = await openSidebar();
    expect(screen.getByText("No active processes")).toBeTruthy();
  });

  it("shows a card per process with its command line, source tab, uptime and count", async () => {
    under = await openSidebar({
      processes: [
        detectedProcess(10, { command: "vite", full_command: "node node_modules/.bin/vite", uptime_secs: 90000 }),
        detectedProcess(11, { command: "stray", source_tab_id: "pty-99", uptime_secs: 59 }),
      ],
    });
    const cards = document.querySelectorAll(".sb-process-card");
    expect(cards).toHaveLength(2);
    expect(document.querySelector(".count-badge")?.textContent).toBe("2");
    const first = within(cards[0] as HTMLElement);
    expect(first.getByText("node node_modules/.bin/vite")).toBeTruthy();
    expect(first.getByText("Running 1d")).toBeTruthy();
    expect(cards[0]!.querySelector(".sb-process-source")?.textContent).toContain(under.tab.name);
    // A process under a terminal of another window has no source here.
    expect(cards[1]!.querySelector(".sb-process-source")).toBeNull();
    expect(within(cards[1] as HTMLElement).getByText("Running 59s")).toBeTruthy();
  });

  it("selects the source tab from the card", async () => {
    under = await openSidebar({ processes: [detectedProcess(10, { source_tab_id: "pty-1" })] });
    await flush();
    const second = await under.manager.createTab();
    await flush();
    expect(under.manager.activeTabId).toBe(second!.id);
    fireEvent.click(document.querySelector(".sb-process-source")!);
    expect(under.manager.activeTabId).toBe(under.tab.id);
  });

  it("offers one pill per port, each opening that port's local address", async () => {
    under = await openSidebar({ processes: [detectedProcess(10, { ports: [3000, 5173] })] });
    const pills = [...document.querySelectorAll<HTMLButtonElement>(".sb-port-pill")];
    expect(pills.map((pill) => pill.textContent)).toEqual([":3000", ":5173"]);
    expect(pills.map((pill) => pill.title)).toEqual(["Open http://localhost:3000", "Open http://localhost:5173"]);
    fireEvent.click(pills[1]!);
    await flush();
    expect(under.fixture.bridge.callsOf("open_url")).toEqual([{ url: "http://localhost:5173" }]);
  });

  it("keeps polling while the library page is shown", async () => {
    under = await openSidebar();
    await showLibraryPage();
    const scansBefore = under.fixture.bridge.callsOf("scan_processes").length;
    await flush(6000);
    expect(under.fixture.bridge.callsOf("scan_processes").length).toBe(scansBefore + 2);
  });
});

describe("Stopping a process", () => {
  it("stops a process up for 299 seconds at the first click, without asking", async () => {
    under = await openSidebar({ processes: [detectedProcess(10, { uptime_secs: 299 })] });
    expect(stopButton().title).toBe("Stop process");
    fireEvent.click(stopButton());
    await flush();
    expect(kills()).toEqual([{ pid: 10, force: false }]);
    expect(document.querySelector(".sb-process-card")).toBeNull();
  });

  it("asks before stopping a process up for 301 seconds, and Cancel leaves it running", async () => {
    under = await openSidebar({ processes: [detectedProcess(10, { command: "rails", uptime_secs: 301 })] });
    fireEvent.click(stopButton());
    expect(document.querySelector(".sb-process-confirm-text")?.textContent).toBe("Stop rails?");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(document.querySelector(".sb-process-confirm")).toBeNull();
    fireEvent.click(stopButton());
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await flush();
    expect(kills()).toEqual([{ pid: 10, force: false }]);
  });

  it("offers the forced stop when the process is still there after the polite one", async () => {
    under = await openSidebar({ processes: [detectedProcess(10, { command: "stubborn", uptime_secs: 20 })] });
    fireEvent.click(stopButton());
    await flush();
    expect(document.querySelector(".sb-process-card")).toBeNull();
    // The monitor scans again a second after a polite stop, and the process is still there.
    under.scanAnswer = [detectedProcess(10, { command: "stubborn", uptime_secs: 21 })];
    await flush(1000);
    expect(stopButton().title).toBe("Force stop (SIGKILL)");
    fireEvent.click(stopButton());
    expect(document.querySelector(".sb-process-confirm-text")?.textContent).toBe("Process didn't respond. Force kill stubborn?");
    fireEvent.click(screen.getByRole("button", { name: "Force Kill" }));
    await flush();
    expect(kills()).toEqual([
      { pid: 10, force: false },
      { pid: 10, force: true },
    ]);
  });

  it("remembers the polite stop across a page switch", async () => {
    under = await openSidebar({ processes: [detectedProcess(10, { uptime_secs: 20 })] });
    fireEvent.click(stopButton());
    await showLibraryPage();
    await flush(1000);
    fireEvent.click(screen.getByRole("button", { name: /Sessions/ }));
    expect(stopButton().title).toBe("Force stop (SIGKILL)");
  });
});
