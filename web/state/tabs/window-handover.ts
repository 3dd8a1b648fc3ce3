// The two terminal windows, seen from one of them: which one this is, how many tabs the other
// one holds (each tells the other its count, and a window that starts asks for it), and handing
// a tab this window has no room for to the other: the main window opens the overflow window or
// asks it, and a full overflow window asks the main window.
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { focusWindow, windowExists } from "../../platform/windows";
import type { Scheduler } from "../shared/scheduler";
import { OVERFLOW_WINDOW_LABEL } from "./child-windows";

export type WindowId = "main" | "overflow";

/** How long a starting window waits for the other one's tab count before naming a new tab. */
export const OTHER_WINDOW_ANSWER_MS = 1000;

export class WindowHandover {
  windowId: WindowId = "main";
  /** The tab count the other terminal window last broadcast. */
  otherWindowTabCount = 0;
  /** This window's own tab count, told to the other one. */
  private ownTabCount: () => number = () => 0;
  /** Settles once the other terminal window has told its tab count. */
  private readonly otherWindowHeard: Promise<void>;
  private markOtherWindowHeard: () => void = () => {};

  constructor(
    private readonly scheduler: Scheduler,
    /** Opens the overflow window, or focuses it when it is open. */
    readonly openOverflow: () => Promise<void>,
    /** The other window's count changed: the views look again. */
    private readonly changed: () => void,
  ) {
    this.otherWindowHeard = new Promise((resolve) => (this.markOtherWindowHeard = resolve));
  }

  /**
   * Takes the window's role and starts hearing the other window's counts, answering one that has
   * just started with this window's own. A window opened later missed the other one's earlier
   * counts, so it asks for them. Returns the unsubscribe function.
   */
  hear(windowId: WindowId, ownTabCount: () => number): () => void {
    this.windowId = windowId;
    this.ownTabCount = ownTabCount;
    const unlisten = listenEvent("pimlet:tab-count", (payload) => {
      if (payload.source === this.windowId) return;
      this.otherWindowTabCount = payload.count;
      this.markOtherWindowHeard();
      if (payload.hello) this.tellTabCount();
      this.changed();
    });
    this.tellTabCount(true);
    return unlisten;
  }

  /** Tells the other terminal window how many tabs this one holds; `hello` asks for its count back. */
  tellTabCount(hello = false): void {
    const payload = { source: this.windowId, count: this.ownTabCount(), ...(hello ? { hello } : {}) };
    emitToAllWindows("pimlet:tab-count", payload).catch(() => {});
  }

  /** The overflow window goes: the main window counts none of its tabs any more. */
  async tellGone(): Promise<void> {
    await emitToAllWindows("pimlet:tab-count", { source: this.windowId, count: 0 }).catch(() => {});
  }

  /** The other window's count has come, or it was waited for long enough to go without it. */
  untilOtherWindowHeard(): Promise<void> {
    return new Promise((resolve) => {
      const timer = this.scheduler.setTimeout(resolve, OTHER_WINDOW_ANSWER_MS);
      void this.otherWindowHeard.then(() => {
        this.scheduler.clearTimeout(timer);
        resolve();
      });
    });
  }

  /** A tab asked for in a full window goes to the other one. */
  handOver(name?: string, cwd?: string): Promise<void> {
    return this.windowId === "main" ? this.createInOverflow(name, cwd) : this.createInMainWindow(name, cwd);
  }

  /**
   * Asks the overflow window for a tab. A window that is not open yet restores its
   * hand-over or starts with one unnamed tab, so neither name nor directory is passed to it.
   */
  private async createInOverflow(name?: string, cwd?: string): Promise<void> {
    if (await windowExists(OVERFLOW_WINDOW_LABEL)) {
      await focusWindow(OVERFLOW_WINDOW_LABEL);
      await emitToAllWindows("pimlet:create-tab", {
        ...(name === undefined ? {} : { name }),
        ...(cwd === undefined ? {} : { cwd }),
      });
    } else {
      await this.openOverflow();
    }
  }

  /** A full overflow window's request: the main window has room while the total is under the cap. */
  private async createInMainWindow(name?: string, cwd?: string): Promise<void> {
    await focusWindow("main");
    await emitToAllWindows("pimlet:create-tab", {
      window: "main",
      ...(name === undefined ? {} : { name }),
      ...(cwd === undefined ? {} : { cwd }),
    });
  }
}
