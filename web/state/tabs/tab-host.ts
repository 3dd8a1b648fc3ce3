// What the output pipeline, the prompt queue and the attachments need of the tab manager that
// composes them. They take this, never the manager itself, so none of them reaches back to it.
import type { LineReader } from "../agent/line-readers";
import type { Scheduler } from "../shared/scheduler";
import type { Tab } from "./tab-records";
import type { TabTerminal } from "../terminal/tab-terminal";
import type { TranscriptHost } from "../transcript/screen-transcript";

export interface TabHost extends TranscriptHost {
  readonly tabs: Tab[];
  readonly scheduler: Scheduler;
  /** Each tab's emulator and what its shell's marks told of it. */
  readonly terminals: Map<string, TabTerminal>;
  persistSessions(): void;
  refreshBranch(tabId: string): Promise<void>;
  /** Writes a send; false when it was not written (refused, or not confirmed). */
  sendCommand(tabId: string, text: string): Promise<boolean>;
  /** Who reads the tab's terminal now, as the terminal tells it. */
  readerInFront(tabId: string): Promise<LineReader>;
  /** Asks the user, once, whether these lines may be typed into a program that may run them. */
  confirmTyping(programName: string, data: string): Promise<boolean>;
}
