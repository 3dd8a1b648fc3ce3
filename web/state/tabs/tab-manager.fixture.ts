// Shared set-up for the tab manager's tests: a fake native side whose terminal
// commands hand out numbered terminal ids, and helpers to start a window.
import { vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import type { SessionRecord } from "./session-records";
import type { Tab } from "./tab-records";
import type { TabSession } from "./tab-session";
import { TabManager } from "./tab-manager";
import type { WindowId } from "./window-handover";

export interface TabManagerFixture {
  bridge: FakeBridge;
  manager: TabManager;
  /** Windows the manager asked to open through its overflow opener. */
  overflowOpens: number;
  /** Terminal ids handed out so far, in order. */
  terminals: string[];
  /** The terminals not closed yet, with the directory each was asked to start in. */
  live: Map<string, string | null>;
  /** The tabs of the main window beside an overflow window started alone: told when it asks. */
  mainWindowTabs: number;
  dispose(): void;
}

export function createFixture(): TabManagerFixture {
  const bridge = installFakeBridge();
  const terminals: string[] = [];
  const live = new Map<string, string | null>();
  const newTerminal = (args: Record<string, unknown>) => {
    const id = `pty-${terminals.length + 1}`;
    terminals.push(id);
    live.set(id, typeof args.cwd === "string" ? args.cwd : null);
    return id;
  };
  bridge.answer("create_terminal", newTerminal);
  bridge.answer("create_terminal_in", newTerminal);
  bridge.answer("close_terminal", (args) => {
    live.delete(String(args.id));
    return null;
  });
  bridge.answer("list_terminals", () => [...live].map(([id, cwd]) => ({ id, cwd, shell: "bash" })));
  bridge.answer("resize_terminal", (args) => {
    if (!live.has(String(args.id))) throw new Error("Terminal not found");
    return null;
  });
  bridge.answer("write_terminal", () => null);
  bridge.answer("get_git_branch", () => null);
  const fixture: TabManagerFixture = {
    bridge,
    manager: undefined as unknown as TabManager,
    overflowOpens: 0,
    terminals,
    live,
    mainWindowTabs: 0,
    dispose() {
      fixture.manager.dispose();
      bridge.uninstall();
    },
  };
  fixture.manager = new TabManager({
    openOverflowWindow: async () => {
      fixture.overflowOpens += 1;
    },
  });
  return fixture;
}

export function sessionRecord(order: number, fields: Partial<SessionRecord> = {}): SessionRecord {
  return {
    id: `tab-${order}`,
    name: `Saved ${order}`,
    color: "#9CB8F5",
    emoji: "🧪",
    emojiLocked: false,
    cwd: `~/project-${order}`,
    order,
    ...fields,
  };
}

/** Starts a window with the given saved sessions store. */
export async function startWindow(
  fixture: TabManagerFixture,
  windowId: WindowId,
  sessions: Record<string, unknown> = {},
): Promise<TabManager> {
  fixture.bridge.windowLabel = windowId;
  fixture.bridge.seedStore("sessions.json", sessions);
  if (windowId === "overflow") answerAsMainWindow(fixture);
  await fixture.manager.init(windowId);
  return fixture.manager;
}

/** An overflow window always has a main window beside it, which answers its greeting. */
function answerAsMainWindow(fixture: TabManagerFixture): void {
  fixture.bridge.subscribe((event, payload) => {
    const count = payload as { source?: string; hello?: boolean } | null;
    if (event !== "pimlet:tab-count" || count?.source !== "overflow" || !count.hello) return;
    queueMicrotask(() => fixture.bridge.emit("pimlet:tab-count", { source: "main", count: fixture.mainWindowTabs }));
  });
}

export interface MainWindowUnderTest {
  fixture: TabManagerFixture;
  manager: TabManager;
  tab: Tab;
  /** The tab's session, which the queue, the attachments and the sends act on. */
  session: TabSession;
}

/**
 * Fake timers, a fresh fixture and a started main window with its one new tab; `prepare`
 * can answer commands before the window starts. Pair with `closeMainWindow` after each test.
 */
export async function openMainWindow(
  prepare: (fixture: TabManagerFixture) => void = () => {},
): Promise<MainWindowUnderTest> {
  vi.useFakeTimers();
  const fixture = createFixture();
  prepare(fixture);
  const manager = await startWindow(fixture, "main");
  const session = manager.sessions[0]!;
  return { fixture, manager, tab: session.tab, session };
}

export function closeMainWindow(fixture: TabManagerFixture): void {
  fixture.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
}
