// One tab of a terminal window: its record (with its queue and attachments), the terminal behind
// it (the emulator, what the shell's marks told of it and the transcript being read from it),
// whether its output still waits for a first command, and the version counters through which
// views learn that it changed. Closing a tab drops its session; whatever of its work comes back
// later (a timer, a lookup's answer, a parsed chunk) finds the session closed and does nothing.
import type { PendingQuestion } from "../agent/pending-question";
import type { Scheduler } from "../shared/scheduler";
import type { FloodWatch } from "../terminal/flood-watch";
import type { TabTerminal } from "../terminal/tab-terminal";
import type { Tab } from "./tab-records";

/** What a tab's session shares with the other tabs of its window. */
export interface SessionWindow {
  readonly scheduler: Scheduler;
  /** Told when an emulator is found behind its output. */
  readonly flood: FloodWatch;
  /** Where the user is asked whether lines may be typed into a program that may run them. */
  readonly questions: PendingQuestion;
  /** The tab is the one the user looks at: a bell from it needs no further attention. */
  isInFront(tabId: string): boolean;
  /** Something of a tab changed: the window's views look again. */
  changed(): void;
  /** The tab's messages, attachments or queue changed: what is kept of its transcript is due. */
  contentChanged(tabId: string): void;
  /**
   * Sends the tab's first queued prompt when the tab takes one. The queue sends through the
   * transcript, which says when the tab is ready, so the two meet here rather than import each other.
   */
  drainQueue(session: TabSession): void;
  /** A terminal for the tab's shell: an emulator, and where what it parses goes. */
  startTerminal(session: TabSession): TabTerminal;
}

export class TabSession {
  readonly scheduler: Scheduler;
  /** The terminal of the tab's shell; a restarted shell gets a new one. */
  terminal: TabTerminal;
  /** Output is ignored until the first command, so that a new shell's banner stays out. */
  awaitingFirstCommand = false;
  /** Name, colour, emoji, state, working directory or branch changed this many times. */
  metaVersion = 0;
  /** Messages, attachments or queue changed this many times. */
  contentVersion = 0;
  private isClosed = false;

  constructor(
    readonly tab: Tab,
    readonly window: SessionWindow,
  ) {
    this.scheduler = window.scheduler;
    this.terminal = window.startTerminal(this);
  }

  get id(): string {
    return this.tab.id;
  }

  /** The tab was closed (or its window went): nothing may change it or announce it any more. */
  get closed(): boolean {
    return this.isClosed;
  }

  get version(): number {
    return this.metaVersion + this.contentVersion;
  }

  notifyMeta(): void {
    if (this.isClosed) return;
    this.metaVersion += 1;
    this.window.changed();
  }

  notifyContent(): void {
    if (this.isClosed) return;
    this.contentVersion += 1;
    this.window.contentChanged(this.id);
    this.window.changed();
  }

  /** `terminal` is still the one of this open tab, not one a restart or a close left behind. */
  holds(terminal: TabTerminal): boolean {
    return !this.isClosed && this.terminal === terminal;
  }

  drainQueue(): void {
    if (!this.isClosed) this.window.drainQueue(this);
  }

  /** The new shell starts on a fresh screen, not in whatever state the last one left. */
  restartTerminal(): void {
    this.terminal.screen.dispose();
    this.terminal = this.window.startTerminal(this);
  }

  close(): void {
    if (this.isClosed) return;
    this.isClosed = true;
    this.terminal.screen.dispose();
  }
}
