// A tab manager whose tab is fed the bytes a shell with our integration writes, through the real
// emulator: the tests and benchmarks of the screen transcript drive it like a terminal session.
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import type { Scheduler } from "../shared/scheduler";
import { resizeEmulator } from "../tabs/session-emulator";
import { TabManager } from "../tabs/tab-manager";
import type { Tab, TabMessage } from "../tabs/tab-records";
import type { TabSession } from "../tabs/tab-session";
import { handleOutput, sendCommand } from "./output-pipeline";

export const MARK = {
  promptStart: "\x1b]133;A\x07",
  inputStart: "\x1b]133;B\x07",
  outputStart: "\x1b]133;C\x07",
  end: (status: number | string) => `\x1b]133;D;${status}\x07`,
} as const;

/** The prompt a shell with our integration draws: end of the last command, then its marks. */
export function prompt(status: number | null = null, text = "user@host:~$ "): string {
  return (status === null ? "" : MARK.end(status)) + MARK.promptStart + text + MARK.inputStart;
}

export interface ScreenSession {
  bridge: FakeBridge;
  manager: TabManager;
  tab: Tab;
  /** The tab's session, which sends and output act on. */
  tabSession: TabSession;
  /** What the page wrote to the terminal, in order. */
  written: string[];
  acked: number;
  clock: { now: number };
  /** Feeds output and waits until the emulator has parsed it. */
  feed(data: string, bytes?: number): Promise<void>;
  /** Sends from the composer, then feeds the shell's echo, its output mark, output and end. */
  run(command: string, output: string, status?: number): Promise<void>;
  outputs(): TabMessage[];
  dispose(): void;
}

export async function openScreenSession(options: { columns?: number; rows?: number } = {}): Promise<ScreenSession> {
  const bridge = installFakeBridge();
  const written: string[] = [];
  const clock = { now: 1_000_000 };
  const session = { written, acked: 0, clock } as ScreenSession;
  bridge.answer("create_terminal", () => "pty-1");
  bridge.answer("create_terminal_in", () => "pty-1");
  bridge.answer("close_terminal", () => null);
  bridge.answer("get_git_branch", () => null);
  bridge.answer("resize_terminal", () => null);
  bridge.answer("get_foreground_process", () => null);
  bridge.answer("write_terminal", (args) => {
    written.push((args as { data: string }).data);
    return null;
  });
  bridge.answer("ack_output", (args) => {
    session.acked += (args as { bytes: number }).bytes;
    return null;
  });
  bridge.windowLabel = "main";
  bridge.seedStore("sessions.json", {});
  const scheduler: Scheduler = {
    now: () => clock.now,
    setTimeout: (callback, delay) => globalThis.setTimeout(callback, delay),
    clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
    requestFrame: (callback) => callback(),
  };
  const manager = new TabManager({ scheduler, openOverflowWindow: async () => {} });
  await manager.init("main");
  const tabSession = manager.sessions[0]!;
  const tab = tabSession.tab;
  if (options.columns !== undefined || options.rows !== undefined) {
    resizeEmulator(tabSession, options.columns ?? 80, options.rows ?? 24);
  }
  const screen = tabSession.terminal.screen;
  session.bridge = bridge;
  session.manager = manager;
  session.tab = tab;
  session.tabSession = tabSession;
  session.feed = (data, bytes) =>
    new Promise<void>((resolve) => {
      handleOutput(tabSession, data, bytes);
      screen.write("", resolve);
    });
  session.run = async (command, output, status = 0) => {
    await sendCommand(tabSession, command);
    await session.feed(command + "\r\n" + MARK.outputStart + output + prompt(status));
  };
  session.outputs = () => tab.messages.filter((message) => message.kind === "output");
  session.dispose = () => {
    manager.dispose();
    bridge.uninstall();
  };
  await session.feed(prompt());
  return session;
}
