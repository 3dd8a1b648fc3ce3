// Plays a recorded agent session (fixtures/agent-sessions) into a tab of a real tab manager, as
// the program in front of a marked shell, on a virtual clock: output arrives at its time, the
// manager's timers (screen reads, foreground lookups, frames) run as the clock passes them.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { EVALUATION_GAP_MS } from "./agent-state-engine";
import type { Scheduler, TimerHandle } from "../shared/scheduler";
import { MARK, prompt } from "../transcript/screen-session.fixture";
import { resizeEmulator } from "../tabs/session-emulator";
import { TabManager } from "../tabs/tab-manager";
import type { Tab, TabState } from "../tabs/tab-records";
import type { TabSession } from "../tabs/tab-session";
import { handleOutput, sendCommand } from "../transcript/output-pipeline";

export type SessionEvent = { at: number; output: string } | { at: number; expect: TabState; toolName?: string };

export interface AgentSession {
  agent: "claude" | "codex" | "gemini" | "aider" | "generic";
  description: string;
  program: { name: string; commandLine: string };
  columns: number;
  rows: number;
  events: SessionEvent[];
}

export const SESSIONS_FOLDER = fileURLToPath(new URL("./fixtures/agent-sessions", import.meta.url));

export function loadSessions(): Array<{ file: string; session: AgentSession }> {
  return readdirSync(SESSIONS_FOLDER)
    .filter((file) => file.endsWith(".json"))
    .sort()
    .map((file) => ({ file, session: JSON.parse(readFileSync(join(SESSIONS_FOLDER, file), "utf8")) as AgentSession }));
}

/** A page repaints about this often; the transcript's live lines wait for the next frame. */
const FRAME_MS = 16;

interface Timer {
  due: number;
  order: number;
  callback: () => void;
}

export class VirtualClock implements Scheduler {
  current = 1_000_000;
  private timers: Timer[] = [];
  private order = 0;

  now(): number {
    return this.current;
  }

  setTimeout(callback: () => void, delayMs: number): TimerHandle {
    const timer = { due: this.current + Math.max(0, delayMs), order: this.order++, callback };
    this.timers.push(timer);
    return timer;
  }

  clearTimeout(handle: TimerHandle): void {
    this.timers = this.timers.filter((timer) => timer !== handle);
  }

  requestFrame(callback: () => void): void {
    this.setTimeout(callback, FRAME_MS);
  }

  /** Runs every timer due up to `time`, in order, letting promises settle after each. */
  async advanceTo(time: number): Promise<void> {
    for (;;) {
      let next: Timer | undefined;
      for (const timer of this.timers) {
        if (timer.due <= time && (!next || timer.due < next.due || (timer.due === next.due && timer.order < next.order))) {
          next = timer;
        }
      }
      if (!next) break;
      this.timers = this.timers.filter((timer) => timer !== next);
      this.current = Math.max(this.current, next.due);
      next.callback();
      await settle();
    }
    this.current = Math.max(this.current, time);
  }
}

function settle(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

export interface StateChange {
  at: number;
  state: TabState;
}

export interface Replay {
  bridge: FakeBridge;
  manager: TabManager;
  tab: Tab;
  session: TabSession;
  clock: VirtualClock;
  /** Time of the session's start (its events' 0). */
  start: number;
  changes: StateChange[];
  /** Feeds output and waits until the emulator has parsed it. */
  feed(data: string): Promise<void>;
  /** Lets the clock run on by `ms`. */
  after(ms: number): Promise<void>;
  /** Output, and the time the rules may take to read the screen it leaves. */
  show(data: string): Promise<void>;
  dispose(): void;
}

/** A tab at a marked shell prompt that has just started the session's program. */
export async function startReplay(session: AgentSession): Promise<Replay> {
  const bridge = installFakeBridge();
  const clock = new VirtualClock();
  let programRuns = false;
  bridge.answer("create_terminal", () => "pty-1");
  bridge.answer("create_terminal_in", () => "pty-1");
  bridge.answer("close_terminal", () => null);
  bridge.answer("get_git_branch", () => null);
  bridge.answer("resize_terminal", () => null);
  bridge.answer("write_terminal", () => null);
  bridge.answer("ack_output", () => null);
  bridge.answer("get_foreground_process", () =>
    programRuns
      ? { pid: 4242, name: session.program.name, command_line: session.program.commandLine, reading_terminal: false }
      : null,
  );
  bridge.windowLabel = "main";
  bridge.seedStore("sessions.json", {});
  const manager = new TabManager({ scheduler: clock, openOverflowWindow: async () => {} });
  const initialised = manager.init("main");
  await clock.advanceTo(clock.now());
  await initialised;
  const tabSession = manager.sessions[0]!;
  const tab = tabSession.tab;
  resizeEmulator(tabSession, session.columns, session.rows);
  const screen = tabSession.terminal.screen;
  const changes: StateChange[] = [];
  let last = tab.state;
  manager.subscribe(() => {
    if (tab.state === last) return;
    last = tab.state;
    changes.push({ at: clock.now(), state: tab.state });
  });
  const feed = (data: string) =>
    new Promise<void>((resolve) => {
      handleOutput(tabSession, data);
      screen.write("", resolve);
    });
  await feed(prompt());
  // A command that does not name the agent: the program must be known from the lookup.
  const command = "node replay-session.mjs session.json";
  await sendCommand(tabSession, command);
  programRuns = true;
  await feed(command + "\r\n" + MARK.outputStart);
  const replay: Replay = {
    bridge,
    manager,
    tab,
    session: tabSession,
    clock,
    start: clock.now(),
    changes,
    feed,
    after: (ms) => clock.advanceTo(clock.now() + ms),
    async show(data) {
      await feed(data);
      await clock.advanceTo(clock.now() + EVALUATION_GAP_MS);
    },
    dispose() {
      manager.dispose();
      bridge.uninstall();
    },
  };
  return replay;
}
