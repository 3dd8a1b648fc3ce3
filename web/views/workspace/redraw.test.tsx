// @vitest-environment jsdom
// Streaming output must redraw only what shows that output: these tests count the renders of
// each tab view, per tab, while the real tab manager changes one tab.
import { act, screen } from "@testing-library/react";
import { Profiler, type ComponentType } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTabList } from "../bindings/use-tabs";
import { SessionCard } from "./session-card";
import { TabBar } from "./tab-bar";
import { TerminalGrid } from "./terminal-grid";
import { closeWorkspace, openWorkspace, renderInWindow, type WorkspaceUnderTest } from "./workspace.fixture";
import { handleOutput, sendCommand } from "../../state/transcript/output-pipeline";

/** Output waits for the next animation frame at most this long. */
const FRAME_MS = 16;

const renders = vi.hoisted(() => {
  const log: string[] = [];
  // Runs the real component inside a wrapper that notes "<name> <tabId>" each time it renders.
  function counted<P extends { tabId: string }>(name: string, component: (props: P) => unknown) {
    return (props: P) => {
      log.push(`${name} ${props.tabId}`);
      return component(props);
    };
  }
  return { log, counted };
});

vi.mock("./grid-pane", async (importOriginal) => {
  const real = await importOriginal<typeof import("./grid-pane")>();
  return { ...real, GridPane: renders.counted("GridPane", real.GridPane) };
});
vi.mock("./tab-item", async (importOriginal) => {
  const { memo } = await import("react");
  const real = await importOriginal<typeof import("./tab-item")>();
  const inner = (real.TabItem as unknown as { type: (props: { tabId: string }) => unknown }).type;
  return { ...real, TabItem: memo(renders.counted("TabItem", inner) as ComponentType<{ tabId: string }>) };
});
vi.mock("../terminal/terminal-view", async (importOriginal) => {
  const real = await importOriginal<typeof import("../terminal/terminal-view")>();
  return { ...real, TerminalView: renders.counted("TerminalView", real.TerminalView) };
});
vi.mock("../queue/prompt-queue-view", async (importOriginal) => {
  const real = await importOriginal<typeof import("../queue/prompt-queue-view")>();
  return { ...real, PromptQueueView: renders.counted("PromptQueueView", real.PromptQueueView) };
});
vi.mock("../composer/composer", async (importOriginal) => {
  const real = await importOriginal<typeof import("../composer/composer")>();
  return { ...real, Composer: renders.counted("Composer", real.Composer) };
});

let workspace: WorkspaceUnderTest;

function SessionList() {
  const tabs = useTabList();
  return (
    <>
      {tabs.map((tab) => (
        <Profiler key={tab.id} id={`SessionCard ${tab.id}`} onRender={(id) => renders.log.push(id)}>
          <SessionCard tabId={tab.id} canClose={tabs.length > 1} />
        </Profiler>
      ))}
    </>
  );
}

async function renderWorkspace(tabCount: number) {
  workspace = await openWorkspace(tabCount);
  renderInWindow(
    workspace.manager,
    <>
      <Profiler id="TabBar" onRender={(id) => renders.log.push(id)}>
        <TabBar />
      </Profiler>
      <SessionList />
      <TerminalGrid />
    </>,
  );
  return workspace;
}

/** The renders since the last call, as "<view> <tab position>" (1-based) for readability. */
function takeRenders(): string[] {
  const positions = new Map(workspace.tabs.map((tab, index) => [tab.id, String(index + 1)]));
  const taken = renders.log.splice(0).map((entry) => {
    const [view, tabId] = entry.split(" ");
    return tabId === undefined ? view! : `${view} ${positions.get(tabId) ?? tabId}`;
  });
  return [...new Set(taken)].sort();
}

beforeEach(() => {
  renders.log.length = 0;
});

afterEach(() => closeWorkspace(workspace));

describe("redraws while a tab streams output", () => {
  it("touch only the first tab's transcript, queue and composer, never its header or any other tab", async () => {
    const { manager, tabs } = await renderWorkspace(2);
    await act(async () => {
      await sendCommand(manager.session(tabs[0]!.id)!, "make");
      // The shell echoes the command; its output starts on the line after.
      handleOutput(manager.session(tabs[0]!.id)!, "make\r\n");
      vi.advanceTimersByTime(FRAME_MS);
    });
    takeRenders();

    for (let line = 1; line <= 5; line++) {
      act(() => {
        handleOutput(manager.session(tabs[0]!.id)!, `compiling unit ${line}\r\n`);
        vi.advanceTimersByTime(FRAME_MS);
      });
    }

    expect(screen.getByText(/compiling unit 5/)).toBeTruthy();
    expect(takeRenders()).toEqual(["Composer 1", "PromptQueueView 1", "TerminalView 1"]);
  });

  it("a notified content change of one tab leaves the other tab's views alone", async () => {
    const { manager, tabs } = await renderWorkspace(3);
    takeRenders();
    act(() => {
      tabs[1]!.messages.push({ id: "m1", kind: "system", text: "hello", timestamp: 0, isComplete: true });
      manager.session(tabs[1]!.id)!.notifyContent();
    });
    expect(takeRenders()).toEqual(["Composer 2", "PromptQueueView 2", "TerminalView 2"]);
  });
});

describe("redraws on a tab's own changes", () => {
  it("a rename redraws that tab's item, card and pane only", async () => {
    const { manager, tabs } = await renderWorkspace(2);
    takeRenders();
    act(() => {
      manager.renameTab(tabs[0]!.id, "server");
    });
    expect(takeRenders()).toEqual([
      "Composer 1",
      "GridPane 1",
      "PromptQueueView 1",
      "SessionCard 1",
      "TabBar",
      "TabItem 1",
      "TerminalView 1",
    ]);
  });

  it("selecting a tab redraws the items and panes of the two tabs whose activity changed", async () => {
    const { manager, tabs } = await renderWorkspace(3);
    takeRenders();
    act(() => {
      manager.selectTab(tabs[0]!.id);
    });
    const redrawn = takeRenders();
    expect(redrawn.filter((entry) => /^(TabItem|GridPane) /.test(entry))).toEqual([
      "GridPane 1",
      "GridPane 3",
      "TabItem 1",
      "TabItem 3",
    ]);
  });
});
