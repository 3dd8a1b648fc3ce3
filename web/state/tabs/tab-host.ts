// What the output pipeline, the prompt queue and the attachments need of the tab manager that
// composes them. They take this, never the manager itself, so none of them reaches back to it.
import type { LineReader } from "../agent/line-readers";
import type { Scheduler } from "../shared/scheduler";
import type { Tab } from "./tab-records";
import type { TabTerminal } from "../terminal/tab-terminal";

/** Output gathered for one tab since its last flush. */
export interface OutputBuffer {
  text: string;
  /** A flush waits for the next frame. */
  flushPending: boolean;
}

export interface TabHost {
  readonly tabs: Tab[];
  readonly scheduler: Scheduler;
  readonly outputBuffers: Map<string, OutputBuffer>;
  /** Per tab: the last command sent, until the next output chunk has been searched for its echo. */
  readonly pendingEcho: Map<string, string>;
  /** Tabs whose output is ignored until their first command, so the shell's banner stays out. */
  readonly awaitingFirstCommand: Set<string>;
  /** Each tab's emulator and what its shell's marks told of it. */
  readonly terminals: Map<string, TabTerminal>;
  getTab(id: string): Tab | undefined;
  notifyMeta(tabId: string): void;
  notifyContent(tabId: string): void;
  persistSessions(): void;
  refreshBranch(tabId: string): Promise<void>;
  detectState(tab: Tab, chunk: string): void;
  flushOutput(tabId: string): void;
  /** Writes a send; false when it was not written (refused, or not confirmed). */
  sendCommand(tabId: string, text: string): Promise<boolean>;
  /** Who reads the tab's terminal now, as the terminal tells it. */
  readerInFront(tabId: string): Promise<LineReader>;
  /** Asks the user, once, whether these lines may be typed into a program that may run them. */
  confirmTyping(programName: string, data: string): Promise<boolean>;
  drainQueue(tabId: string): void;
}
