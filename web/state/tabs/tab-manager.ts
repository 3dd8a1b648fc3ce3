// The owner of a terminal window's tabs: their order and the active one, the
// terminal behind each, restoring them at start, the per-window and total caps,
// saving them to "sessions.json", and the version counters through which views
// learn what changed. Output, queue and attachment behaviour live in their own
// modules and are reached through the methods below.
import {
  ackOutput,
  closeTerminal,
  createTerminal,
  createTerminalIn,
  getForegroundProcess,
  resizeTerminal,
  writeTerminal,
} from "../../platform/commands";
import { emitToAllWindows, listenEvent, type HookSignalPayload } from "../../platform/events";
import { closeCurrentWindow, focusWindow, windowExists } from "../../platform/windows";
import type { TerminalAttachment } from "../attachments/attachment-records";
import {
  attachFiles,
  attachTerminalsTo,
  attachWorktreeChangesTo,
  clearAttachments,
  removeAttachment,
  toggleAttachmentExpand,
} from "../attachments/attachments";
import { parseHookSignal } from "../agent/agent-hooks";
import { BRAND_COLORS, brandColorAt } from "../theme/brand-colors";
import { emojiForName } from "./emoji-for-name";
import {
  forgetCommand,
  noteBell,
  noteProgram,
  noteHookSignal,
  noteSignal,
  noteTitle,
  scheduleEvaluation,
  watchCommand,
  type AgentStateHost,
} from "../agent/agent-state-engine";
import { clearTranscript, detectState, handleExit, refreshBranch, sendCommand, writeToTab } from "../transcript/output-pipeline";
import { OVERFLOW_WINDOW_LABEL, openOverflowWindow } from "./child-windows";
import { SHELL_RESTARTED_NOTE } from "../terminal/exited-terminal";
import { findLiveTerminals, reattach, shellNameOf, type LiveTerminals } from "../terminal/live-terminals";
import {
  clearQueue,
  drainQueue,
  enqueuePrompt,
  sendQueuedPrompt,
  removeFromQueue,
  reorderQueue,
  updateQueuedPrompt,
} from "./prompt-queue";
import { FloodWatch } from "../terminal/flood-watch";
import { InputFirst } from "../terminal/input-first";
import { systemScheduler, type Scheduler, type TimerHandle } from "../shared/scheduler";
import {
  byOrder,
  joinSessionLists,
  parseSessionRecords,
  placeSessionRecords,
  toSessionRecord,
  type SessionRecord,
} from "./session-records";
import { MAX_TABS_PER_WINDOW, MAX_TABS_TOTAL, TAB_LIMIT_MESSAGE } from "./tab-caps";
import { WindowNotice } from "../attention/window-notice";
import { PendingQuestion } from "../agent/pending-question";
import { ensureVersion, saveNow, sessionsStore } from "../stores/stores";
import { endAtExit, handleFullScreen, handleMark, handleParsed } from "../transcript/screen-transcript";
import { isBusy, lastCommandName, lastCommandText, systemMessage, type Tab, type TabWorktree } from "./tab-records";
import { WorktreeRequest } from "../worktrees/worktree-request";
import { worktreeStillThere } from "../worktrees/worktree-presence";
import { hasMarks, newTabTerminal, type TabTerminal } from "../terminal/tab-terminal";
import { checkInput, noteOutputForInput, watchInput, type InputTarget } from "../terminal/input-watch";
import { lineReaderOf, typingQuestion, type LineReader } from "../agent/line-readers";
import { TerminalScreen } from "../terminal/terminal-screen";
import { abbreviateHome } from "../terminal/working-directory";
import { captureAttachment } from "../attachments/terminal-capture";
import { TranscriptKeeper } from "../transcripts/transcript-keeper";
import { appTranscriptFiles, type TranscriptFiles } from "../../platform/transcripts";

export type { SessionRecord } from "./session-records";
export type { Tab, TabMessage, TabState } from "./tab-records";
export { BRAND_COLORS } from "../theme/brand-colors";
export { emojiForName } from "./emoji-for-name";

export { MAX_TABS_PER_WINDOW, MAX_TABS_TOTAL } from "./tab-caps";
/** Saved tabs past what the two windows may hold, waiting in "sessions.json" for a later start. */
const DEFERRED_TABS_KEY = "deferredTabs";
export const SESSION_SAVE_DELAY_MS = 500;
const COMMAND_MARK_START = "\x1b]133;";
/** How long a starting window waits for the other one's tab count before naming a new tab. */
export const OTHER_WINDOW_ANSWER_MS = 1000;

export type WindowId = "main" | "overflow";

export interface TabManagerOptions {
  scheduler?: Scheduler;
  openOverflowWindow?: () => Promise<void>;
  /** Where the tabs' transcripts are kept; the app's own files when not given. */
  transcriptFiles?: TranscriptFiles | null;
}

export class TabManager implements AgentStateHost {
  static readonly BRAND_COLORS = BRAND_COLORS;

  /** The window's tabs in display order; live records, mutated in place. */
  tabs: Tab[] = [];
  activeTabId: string | null = null;
  windowId: WindowId = "main";
  /** The tab count the other terminal window last broadcast. */
  _otherWindowTabCount = 0;
  listeners = new Set<() => void>();
  /** Tabs whose output is ignored until their first command, so the shell's banner stays out. */
  awaitingFirstCommand = new Set<string>();
  terminals = new Map<string, TabTerminal>();
  initialized = false;
  _listVersion = 0;
  _activeIdVersion = 0;
  _metaVersions = new Map<string, number>();
  _contentVersions = new Map<string, number>();
  _cachedTabList: Tab[] | null = null;
  _persistTimer: TimerHandle | null = null;
  /** The session write under way, so a close can wait for it. */
  private sessionWrite: Promise<void> = Promise.resolve();
  /**
   * Position in BRAND_COLORS of the next new tab's colour. A page holds one
   * TabManager, so this is the window's rotation.
   */
  colorRotation = 0;

  readonly scheduler: Scheduler;
  readonly flood: FloodWatch;
  /** Holds output the emulators are behind on while the user's input is answered. */
  readonly inputFirst: InputFirst;
  /** What the window says for a moment when it refuses a request, such as a tab past the cap. */
  readonly notice: WindowNotice;
  /** The question put to the user before a close ends a program, a queue or a draft. */
  readonly questions = new PendingQuestion();
  /** The "New Tab in Worktree" dialog's request, from the menu, the palette or the + button. */
  readonly worktreeRequest = new WorktreeRequest();
  /** Keeps each tab's transcript for the next start. */
  readonly transcripts: TranscriptKeeper;
  private readonly openOverflow: () => Promise<void>;
  private readonly unlisteners: Array<() => void> = [];
  /** Tabs being created here whose terminals are still starting: they count against the caps. */
  private creating = 0;
  /** Settles once the other terminal window has told its tab count. */
  private readonly otherWindowHeard: Promise<void>;
  private markOtherWindowHeard: () => void = () => {};

  constructor(options: TabManagerOptions = {}) {
    this.scheduler = options.scheduler ?? systemScheduler;
    this.flood = new FloodWatch(this.scheduler);
    this.inputFirst = new InputFirst(this.scheduler);
    this.notice = new WindowNotice(this.scheduler);
    this.openOverflow = options.openOverflowWindow ?? openOverflowWindow;
    this.otherWindowHeard = new Promise((resolve) => (this.markOtherWindowHeard = resolve));
    const files = options.transcriptFiles === undefined ? appTranscriptFiles() : options.transcriptFiles;
    this.transcripts = new TranscriptKeeper({ files, tabs: () => this.tabs, scheduler: this.scheduler });
  }

  // --- reading and subscription ---

  get activeTab(): Tab | null {
    return this.tabs.find((tab) => tab.id === this.activeTabId) ?? null;
  }

  get totalTabCount(): number {
    return this.tabs.length + this._otherWindowTabCount;
  }

  /** A new tab fits in this window, counting those whose shells are still starting. */
  private get hasRoom(): boolean {
    return this.tabs.length + this.creating < MAX_TABS_PER_WINDOW;
  }

  /** A new tab fits somewhere: here, or in the other window when this one is full. */
  get canCreateTab(): boolean {
    return this.totalTabCount < MAX_TABS_TOTAL;
  }

  subscribe(callback: () => void): () => void {
    this.listeners.add(callback);
    return () => {
      this.listeners.delete(callback);
    };
  }

  /** The same array until the list changes, so views can compare it by identity. */
  getTabListSnapshot(): readonly Tab[] {
    this._cachedTabList ??= [...this.tabs];
    return this._cachedTabList;
  }

  getTab(id: string): Tab | undefined {
    return this.tabs.find((tab) => tab.id === id);
  }

  getTabMetaVersion(id: string): number {
    return this._metaVersions.get(id) ?? 0;
  }

  getTabVersion(id: string): number {
    return this.getTabMetaVersion(id) + (this._contentVersions.get(id) ?? 0);
  }

  notifyList(): void {
    this._listVersion += 1;
    this._cachedTabList = null;
    this.callListeners();
  }

  notifyActiveId(): void {
    this._activeIdVersion += 1;
    this.callListeners();
  }

  /** Name, colour, emoji, state, working directory or branch of the tab changed. */
  notifyMeta(tabId: string): void {
    this._metaVersions.set(tabId, this.getTabMetaVersion(tabId) + 1);
    this.callListeners();
  }

  /** Messages, attachments or queue of the tab changed. */
  notifyContent(tabId: string): void {
    this._contentVersions.set(tabId, (this._contentVersions.get(tabId) ?? 0) + 1);
    this.transcripts.noteChange(tabId);
    this.callListeners();
  }

  notify(): void {
    this._listVersion += 1;
    this._cachedTabList = null;
    this._activeIdVersion += 1;
    this.callListeners();
  }

  private callListeners(): void {
    // A listener may unsubscribe (itself or another) while we call them.
    for (const listener of [...this.listeners]) listener();
  }

  // --- start-up ---

  /** Starts the window's tab management once; a second call, even during the first, does nothing. */
  async init(windowId: WindowId = "main"): Promise<void> {
    if (this.initialized) return;
    this.initialized = true;
    this.windowId = windowId;
    // Listening comes before any terminal exists, so no output of a restored shell is missed.
    this.unlisteners.push(
      listenEvent("pty-output", (payload) => this.handleOutput(payload.id, payload.data, payload.bytes)),
      listenEvent("pty-exit", (payload) => this.handleExit(payload.id, payload.exitCode)),
      listenEvent("agent-signal", (payload) => this.handleHookSignal(payload)),
      listenEvent("pimlet:tab-count", (payload) => {
        if (payload.source === this.windowId) return;
        this._otherWindowTabCount = payload.count;
        this.markOtherWindowHeard();
        if (payload.hello) this.syncTabCount();
        this.callListeners();
      }),
    );
    // A window opened later missed the other one's earlier counts; it asks for them.
    this.syncTabCount(true);
    this.unlisteners.push(
      listenEvent("pimlet:create-tab", (payload) => {
        if ((payload.window ?? "overflow") !== this.windowId || !this.hasRoom) return;
        this.createTab(payload.name, payload.cwd).catch((error: unknown) => console.warn("Failed to create tab:", error));
      }),
    );
    if (windowId === "overflow") {
      this.unlisteners.push(
        listenEvent("pimlet:overflow-close", () => {
          void this.prepareToClose().finally(() => void closeCurrentWindow());
        }),
      );
      await this.startOverflowWindow();
    } else {
      await this.startMainWindow();
    }
  }

  /** Stops hearing events; for tests and teardown. */
  dispose(): void {
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
    this.flood.dispose();
    this.notice.dispose();
    this.transcripts.dispose();
    if (this._persistTimer !== null) this.scheduler.clearTimeout(this._persistTimer);
    this._persistTimer = null;
    for (const terminal of this.terminals.values()) terminal.screen.dispose();
    this.terminals.clear();
  }

  private async startMainWindow(): Promise<void> {
    await ensureVersion(sessionsStore);
    const live = await findLiveTerminals();
    const own = byOrder(parseSessionRecords(await sessionsStore.get("tabs")));
    const savedActiveId = await sessionsStore.get("activeTabId");
    // While the overflow window lives, "overflowTabs" is its own record of what it holds.
    // Otherwise those tabs come back too: here while there is room, and the rest over there.
    const overflowOpen = await windowExists(OVERFLOW_WINDOW_LABEL);
    const handedBack = overflowOpen ? [] : byOrder(parseSessionRecords(await sessionsStore.get("overflowTabs")));
    const deferred = parseSessionRecords(await sessionsStore.get(DEFERRED_TABS_KEY));
    const placement = placeSessionRecords(joinSessionLists(own, handedBack, deferred), overflowOpen);
    for (const record of placement.main) {
      try {
        await this.restoreTab(record, live);
      } catch (error) {
        console.warn("Failed to restore tab " + record.id + ":", error);
      }
    }
    this.colorRotation = this.tabs.length;
    this.activeTabId = this.tabs.some((tab) => tab.id === savedActiveId)
      ? (savedActiveId as string)
      : (this.tabs[0]?.id ?? null);
    this.notify();
    const overflowRecords = placement.overflow;
    if (!overflowOpen) await sessionsStore.set("overflowTabs", overflowRecords);
    await sessionsStore.set(DEFERRED_TABS_KEY, placement.deferred);
    if (this.tabs.length === 0) {
      if (overflowOpen) await this.untilOtherWindowHeard();
      await this.createTab();
    }
    // The file says at once what each window holds, and it is written before the overflow
    // window opens, because that window starts by reading it.
    await this.saveSessionsNow();
    if (overflowRecords.length > 0) await this.openOverflow();
    this.syncTabCount();
  }

  private async startOverflowWindow(): Promise<void> {
    await ensureVersion(sessionsStore);
    const live = await findLiveTerminals();
    const handedOver = parseSessionRecords(await sessionsStore.get("overflowTabs"));
    // A list longer than a window may hold (written by an older version, or by hand): the rest
    // waits with the other deferred tabs, since this window's saves rewrite "overflowTabs".
    const surplus = handedOver.slice(MAX_TABS_PER_WINDOW);
    if (surplus.length > 0) {
      const deferred = parseSessionRecords(await sessionsStore.get(DEFERRED_TABS_KEY));
      await sessionsStore.set(DEFERRED_TABS_KEY, joinSessionLists(surplus, deferred));
    }
    if (handedOver.length > 0) {
      for (const record of handedOver.slice(0, MAX_TABS_PER_WINDOW)) {
        try {
          await this.restoreTab(record, live);
        } catch (error) {
          console.warn("Failed to restore overflow tab " + record.id + ":", error);
        }
      }
      this.colorRotation = this.tabs.length;
      this.activeTabId = this.tabs[0]?.id ?? null;
      this.notify();
    }
    if (this.tabs.length === 0) {
      // Its name counts the main window's tabs, so "Terminal 7" follows the main window's six.
      await this.untilOtherWindowHeard();
      await this.createTab();
    }
    // "overflowTabs" now records what this window holds, so the main window's next save
    // cannot leave these tabs out of the file.
    await this.saveSessionsNow();
    this.syncTabCount();
  }

  // --- tab operations ---

  /**
   * Brings a saved tab back: onto its terminal when that still lives (a reloaded page), else
   * with a new shell in its directory. Announcing and saving are the caller's.
   */
  async restoreTab(record: SessionRecord, live: LiveTerminals = new Map()): Promise<Tab> {
    const kept = this.transcripts.load(record.id);
    const reattached = await reattach(record.ptyId, live);
    // A worktree removed since the tab was saved is said so, never made again behind the user's back.
    const worktree = record.worktree && (await worktreeStillThere(record.worktree)) ? record.worktree : undefined;
    const savedCwd = record.worktree && !worktree ? record.worktree.repo : record.cwd;
    const cwd = reattached?.cwd ?? savedCwd;
    const ptyId = reattached?.ptyId ?? (await createTerminalIn(savedCwd));
    const tab = this.buildTab({
      id: record.id,
      ptyId,
      name: record.name,
      color: record.color,
      emoji: record.emoji,
      emojiLocked: record.emojiLocked,
      cwd,
      notice: (reattached ? "Reattached at " : "Restored at ") + cwd,
      worktree,
    });
    // Shown when read, without holding up the tabs' start.
    void kept.then((found) => {
      if (this.getTab(tab.id) === tab && this.transcripts.showKept(tab, found)) this.notifyContent(tab.id);
    });
    if (record.worktree && !worktree) {
      tab.messages.push(
        systemMessage(`The worktree ${record.worktree.path} is gone; this tab now runs in ${savedCwd}`, this.scheduler.now()),
      );
    }
    this.tabs.push(tab);
    // A shell taken back may be in the middle of a program, whose output belongs to the transcript.
    if (!reattached) this.awaitingFirstCommand.add(tab.id);
    tab.shellName = await shellNameOf(ptyId, live);
    return tab;
  }

  /** The tab's worktree was removed: the tab stays, with a note saying so, and is saved without it. */
  leaveWorktree(tabId: string, note: string): void {
    const tab = this.getTab(tabId);
    if (!tab) return;
    delete tab.worktree;
    delete tab.worktreeChanges;
    tab.messages.push(systemMessage(note, this.scheduler.now()));
    this.persistSessions();
    this.notifyMeta(tabId);
    this.notifyContent(tabId);
  }

  /**
   * Opens a tab with a new shell, in `cwd` when given, else in the home folder.
   * Answers null when it was not created here: a full window passes the request
   * to the other window, and at the total cap the window says so and nothing else happens.
   */
  async createTab(name?: string, cwd?: string, worktree?: TabWorktree): Promise<Tab | null> {
    if (this.totalTabCount + this.creating >= MAX_TABS_TOTAL) {
      this.notice.show(TAB_LIMIT_MESSAGE);
      return null;
    }
    if (!this.hasRoom) {
      if (this.windowId === "main") await this.createInOverflow(name, cwd);
      else await this.createInMainWindow(name, cwd);
      return null;
    }
    // Requests that overlap (quick presses, several windows asking) each see the others'
    // places taken, so the window never passes its cap while its shells start.
    this.creating += 1;
    let ptyId: string;
    try {
      ptyId = cwd === undefined ? await createTerminal() : await createTerminalIn(cwd);
    } finally {
      this.creating -= 1;
    }
    const color = brandColorAt(this.colorRotation);
    this.colorRotation += 1;
    const tabName = typeof name === "string" && name !== "" ? name : `Terminal ${this.totalTabCount + 1}`;
    const tab = this.buildTab({
      id: crypto.randomUUID(),
      ptyId,
      name: tabName,
      color,
      emoji: emojiForName(tabName),
      emojiLocked: false,
      cwd: cwd ?? "~",
      notice: worktree ? `Session started in worktree ${worktree.branch} (from ${worktree.base})` : "Session started",
      worktree,
    });
    this.tabs.push(tab);
    this.activeTabId = tab.id;
    this.awaitingFirstCommand.add(tab.id);
    // Asked once the tab is listed, so that none of the new shell's output is missed meanwhile.
    tab.shellName = await shellNameOf(ptyId);
    this.persistSessions();
    this.notifyList();
    this.notifyActiveId();
    this.syncTabCount();
    return tab;
  }

  /**
   * Asks the overflow window for a tab. A window that is not open yet restores its
   * hand-over or starts with one unnamed tab, so neither name nor directory is passed to it.
   */
  async createInOverflow(name?: string, cwd?: string): Promise<void> {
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

  /** Ends the tab's shell and removes the tab; a failed close leaves the tab as it was. */
  async closeTab(tabId: string): Promise<void> {
    const tab = this.getTab(tabId);
    if (!tab) return;
    await closeTerminal(tab.ptyId);
    const index = this.tabs.indexOf(tab);
    if (index < 0) return;
    this.tabs.splice(index, 1);
    this.forgetTab(tabId);
    void this.transcripts.forget(tabId);
    if (this.activeTabId === tabId) {
      this.activeTabId = this.tabs[this.tabs.length - 1]?.id ?? null;
      this.notifyActiveId();
    }
    if (this.tabs.length > 0) {
      this.persistSessions();
      this.notifyList();
      this.syncTabCount();
      return;
    }
    if (this.windowId === "overflow") {
      // Emptied now, so the closed tabs do not come back when the window next opens.
      await this.saveSessionsNow();
      this.syncTabCount();
      await closeCurrentWindow();
      return;
    }
    try {
      await this.createTab();
    } catch (error) {
      // Without a replacement tab the list must still stop showing the closed one.
      this.persistSessions();
      this.notifyList();
      throw error;
    }
  }

  selectTab(tabId: string): void {
    if (!this.getTab(tabId)) return;
    this.activeTabId = tabId;
    this.persistSessions();
    this.notifyActiveId();
  }

  /**
   * Moves the tab `step` places earlier (negative) or later (positive), stopping at the ends.
   * Answers whether it moved; the new order is saved like any other change of the list.
   */
  moveTab(tabId: string, step: number): boolean {
    const from = this.tabs.findIndex((tab) => tab.id === tabId);
    if (from < 0) return false;
    const to = Math.min(Math.max(from + step, 0), this.tabs.length - 1);
    if (to === from) return false;
    const [tab] = this.tabs.splice(from, 1);
    this.tabs.splice(to, 0, tab!);
    this.persistSessions();
    this.notifyList();
    return true;
  }

  /** Takes the name as given; the emoji follows it unless the user chose one. */
  renameTab(tabId: string, name: string): void {
    const tab = this.getTab(tabId);
    if (!tab) return;
    tab.name = name;
    if (!tab.emojiLocked) tab.emoji = emojiForName(name);
    this.persistSessions();
    this.notifyMeta(tabId);
  }

  recolorTab(tabId: string, color: string): void {
    const tab = this.getTab(tabId);
    if (!tab) return;
    tab.color = color;
    this.persistSessions();
    this.notifyMeta(tabId);
  }

  /** A chosen emoji sticks through renames; null goes back to the one the name gives. */
  setEmoji(tabId: string, emoji: string | null): void {
    const tab = this.getTab(tabId);
    if (!tab) return;
    if (emoji === null) {
      tab.emojiLocked = false;
      tab.emoji = emojiForName(tab.name);
    } else {
      tab.emoji = emoji;
      tab.emojiLocked = true;
    }
    this.persistSessions();
    this.notifyMeta(tabId);
  }

  /** Saves the window's tabs 500 ms after the last of a burst of changes. */
  persistSessions(): void {
    if (this._persistTimer !== null) this.scheduler.clearTimeout(this._persistTimer);
    this._persistTimer = this.scheduler.setTimeout(() => {
      this._persistTimer = null;
      void this.saveSessionsNow();
    }, SESSION_SAVE_DELAY_MS);
  }

  /**
   * Writes the window's tabs at once, in place of a pending debounced save, after any write
   * already under way, so the last change is the one that stays.
   */
  saveSessionsNow(): Promise<void> {
    if (this._persistTimer !== null) this.scheduler.clearTimeout(this._persistTimer);
    this._persistTimer = null;
    this.sessionWrite = this.sessionWrite.then(() => this.writeSessions());
    return this.sessionWrite;
  }

  /** Settles once a pending or running session save has reached the file; a close waits for it. */
  async flushSessions(): Promise<void> {
    if (this._persistTimer !== null) await this.saveSessionsNow();
    else await this.sessionWrite;
  }

  /**
   * Gets the window ready to go: its tabs are saved. The overflow window also gives up its
   * shells and tells the main window it holds none; its records stay under "overflowTabs",
   * so the tabs come back when it opens again. The shells are not waited for, so a close
   * (or a quit) does not take longer for each one.
   */
  async prepareToClose(): Promise<void> {
    await Promise.all([this.flushSessions(), this.transcripts.flush()]);
    if (this.windowId !== "overflow") return;
    await emitToAllWindows("pimlet:tab-count", { source: this.windowId, count: 0 }).catch(() => {});
    for (const tab of this.tabs) {
      closeTerminal(tab.ptyId).catch((error: unknown) => console.warn("Failed to close terminal:", error));
    }
  }

  /** Starts a new shell in the directory of a tab whose terminal is gone; the transcript stays. */
  async restartShell(tabId: string): Promise<void> {
    const tab = this.getTab(tabId);
    if (!tab || !tab.terminalExited) return;
    const ptyId = await createTerminalIn(tab.cwd);
    // Closed, or already restarted by an earlier click, while the shell started.
    if (this.getTab(tabId) !== tab || !tab.terminalExited) {
      closeTerminal(ptyId).catch(() => {});
      return;
    }
    // The new shell starts on a fresh screen, not in whatever state the last one left.
    this.terminals.get(tabId)?.screen.dispose();
    this.attachTerminal(tab);
    tab.ptyId = ptyId;
    tab.terminalExited = false;
    tab.exitCode = null;
    tab.state = "idle";
    tab.messages.push(systemMessage(SHELL_RESTARTED_NOTE + tab.cwd, this.scheduler.now()));
    this.awaitingFirstCommand.add(tabId);
    tab.shellName = await shellNameOf(ptyId);
    this.persistSessions();
    this.notifyMeta(tabId);
    this.notifyContent(tabId);
  }

  private async writeSessions(): Promise<void> {
    const records = this.tabs.map(toSessionRecord);
    try {
      if (this.windowId === "main") {
        await sessionsStore.set("tabs", records);
        await sessionsStore.set("activeTabId", this.activeTabId);
      } else {
        await sessionsStore.set("overflowTabs", records);
      }
    } catch (error) {
      console.warn("Session persist failed", error);
      return;
    }
    await saveNow(sessionsStore);
  }

  /** Tells the other terminal window how many tabs this one holds; `hello` asks for its count back. */
  syncTabCount(hello = false): void {
    const payload = { source: this.windowId, count: this.tabs.length, ...(hello ? { hello } : {}) };
    emitToAllWindows("pimlet:tab-count", payload).catch(() => {});
  }

  /** The other window's count has come, or it was waited for long enough to go without it. */
  private untilOtherWindowHeard(): Promise<void> {
    return new Promise((resolve) => {
      const timer = this.scheduler.setTimeout(resolve, OTHER_WINDOW_ANSWER_MS);
      void this.otherWindowHeard.then(() => {
        this.scheduler.clearTimeout(timer);
        resolve();
      });
    });
  }

  private buildTab(fields: {
    id: string;
    ptyId: string;
    name: string;
    color: string;
    emoji: string;
    emojiLocked: boolean;
    cwd: string;
    notice: string;
    worktree?: TabWorktree;
  }): Tab {
    const tab: Tab = {
      id: fields.id,
      ptyId: fields.ptyId,
      name: fields.name,
      color: fields.color,
      emoji: fields.emoji,
      emojiLocked: fields.emojiLocked,
      state: "idle",
      cwd: fields.cwd,
      branch: null,
      toolName: null,
      exitCode: null,
      terminalExited: false,
      attachments: [],
      queue: [],
      messages: [systemMessage(fields.notice, this.scheduler.now())],
      ...(fields.worktree ? { worktree: fields.worktree } : {}),
    };
    this.attachTerminal(tab);
    return tab;
  }

  private forgetTab(tabId: string): void {
    this._metaVersions.delete(tabId);
    this._contentVersions.delete(tabId);
    this.awaitingFirstCommand.delete(tabId);
    this.terminals.get(tabId)?.screen.dispose();
    this.terminals.delete(tabId);
  }

  // --- the terminal behind each tab ---

  private attachTerminal(tab: Tab): void {
    const tabId = tab.id;
    const screen = new TerminalScreen({
      reply: (data) => {
        const current = this.getTab(tabId);
        if (current) writeTerminal(current.ptyId, data).catch(() => {});
      },
      mark: (mark) => {
        const current = this.getTab(tabId);
        const terminal = this.terminals.get(tabId);
        if (!current || !terminal) return;
        const wasRunning = terminal.phase === "running";
        handleMark(this, current, terminal, mark);
        if (!wasRunning && terminal.phase === "running") {
          watchCommand(this, tabId, terminal);
          // Until the lookup answers, the command as typed names the program.
          noteProgram(this, tabId, terminal, null, lastCommandText(current));
          watchInput(this, tabId, terminal);
          // The agent rules want the program's name from its first screen on.
          void checkInput(this, tabId, terminal);
        } else if (wasRunning && terminal.phase !== "running") {
          forgetCommand(this, terminal, current);
        }
      },
      signal: (signal) => this.withTerminal(tabId, (tab, terminal) => noteSignal(this, tab, terminal, signal)),
      title: (title) => this.withTerminal(tabId, (tab, terminal) => noteTitle(this, tab, terminal, title)),
      bell: () => this.withTerminal(tabId, (tab, terminal) => noteBell(this, tab, terminal)),
      workingDirectory: (path) => this.setWorkingDirectory(tabId, abbreviateHome(path)),
      fullScreen: (active) => {
        const current = this.getTab(tabId);
        const terminal = this.terminals.get(tabId);
        if (!current || !terminal) return;
        if (active) terminal.fullScreenProgram = current.program ?? lastCommandName(current);
        handleFullScreen(this, current, terminal, active);
      },
    }, { inputFirst: this.inputFirst });
    this.terminals.set(tabId, newTabTerminal(screen));
  }

  private withTerminal(tabId: string, use: (tab: Tab, terminal: TabTerminal) => void): void {
    const tab = this.getTab(tabId);
    const terminal = this.terminals.get(tabId);
    if (tab && terminal) use(tab, terminal);
  }

  /** The tab the user looks at: the window's selected tab, while the window has the focus. */
  isInFront(tabId: string): boolean {
    if (this.activeTabId !== tabId) return false;
    return typeof document === "undefined" || document.hasFocus();
  }

  private setWorkingDirectory(tabId: string, cwd: string): void {
    const tab = this.getTab(tabId);
    if (!tab || tab.cwd === cwd) return;
    tab.cwd = cwd;
    void this.refreshBranch(tabId);
    this.persistSessions();
    this.notifyMeta(tabId);
  }

  /**
   * Whether the composer's text goes straight to the terminal now, although the tab is busy:
   * whoever is in front (a program, or the shell at a `read` or its continuation prompt) is
   * blocked reading it. A busy program that is not reading gets nothing until it asks.
   */
  takesInputNow(tabId: string): boolean {
    const tab = this.getTab(tabId);
    const terminal = this.terminals.get(tabId);
    if (!tab || !terminal || !hasMarks(terminal) || !isBusy(tab.state)) return false;
    return terminal.readingTerminal;
  }

  /**
   * Where the composer's text would go now, for the composer to say so: whoever reads the
   * terminal takes it at once, whatever state the screen suggests, and a secret is masked.
   */
  inputTarget(tabId: string): InputTarget {
    const tab = this.getTab(tabId);
    const terminal = this.terminals.get(tabId);
    if (!tab) return { kind: "prompt" };
    const busy = isBusy(tab.state);
    const reading = terminal !== undefined && hasMarks(terminal) && (terminal.phase === "running" || terminal.commandSent) && terminal.readingTerminal;
    if (reading) {
      // With no program in front, the shell itself reads: a `read`, or the rest of a line.
      const program = terminal.phase === "running" ? (tab.program ?? tab.shellName) : tab.shellName;
      return { kind: "program", name: program ?? "the shell", secret: terminal.secretInput };
    }
    return busy ? { kind: "queue" } : { kind: "prompt" };
  }

  /** Asks the tab's terminal now how it reads, rather than waiting for the next look. */
  checkTerminalInput(tabId: string): Promise<void> {
    const terminal = this.terminals.get(tabId);
    return terminal ? checkInput(this, tabId, terminal) : Promise.resolve();
  }

  /** The tab's emulator, for a view that shows it as a live terminal. */
  getScreen(tabId: string): TerminalScreen | undefined {
    return this.terminals.get(tabId)?.screen;
  }

  /** Sizes the tab's emulator and its terminal to the pane; unchanged sizes cost nothing. */
  resizeTab(tabId: string, columns: number, rows: number): void {
    const tab = this.getTab(tabId);
    const terminal = this.terminals.get(tabId);
    if (!tab || !terminal || columns < 2 || rows < 2) return;
    if (!terminal.screen.resize(columns, rows)) return;
    resizeTerminal(tab.ptyId, columns, rows).catch((error: unknown) => console.warn("resize_terminal failed", error));
  }

  toggleShowTerminal(tabId: string): void {
    const tab = this.getTab(tabId);
    if (!tab) return;
    tab.showTerminal = !tab.showTerminal;
    this.notifyMeta(tabId);
  }

  // --- output, commands and agent state ---

  /**
   * One "pty-output" chunk: the emulator takes every chunk in order, and its bytes are
   * acknowledged once parsed. Output of other windows' tabs is not this window's.
   */
  handleOutput(ptyId: string, chunk: string, bytes?: number): void {
    const tab = this.tabs.find((entry) => entry.ptyId === ptyId);
    const terminal = tab ? this.terminals.get(tab.id) : undefined;
    if (!tab || !terminal) return;
    const tabId = tab.id;
    terminal.outputChunks += 1;
    // A tab whose shell marks nothing has only its output to guess its program's state from. A
    // chunk holding the shell's first marks is a marking shell's, unless the shell has already
    // run a command unmarked: then marks are a program's.
    if (
      !hasMarks(terminal) &&
      !this.awaitingFirstCommand.has(tabId) &&
      (!chunk.includes(COMMAND_MARK_START) || terminal.ranWithoutMarks)
    ) {
      const { state, toolName } = tab;
      detectState(tab, chunk);
      if (tab.state !== state || tab.toolName !== toolName) this.notifyMeta(tabId);
    }
    terminal.screen.write(chunk, () => {
      if (bytes !== undefined && bytes > 0) ackOutput(ptyId, bytes).catch(() => {});
      const current = this.getTab(tabId);
      if (!current || this.terminals.get(tabId) !== terminal) return;
      handleParsed(this, current, terminal, chunk.length);
      noteOutputForInput(this, tabId, terminal);
      if (terminal.phase === "running" && !this.awaitingFirstCommand.has(tabId)) {
        scheduleEvaluation(this, tabId, terminal);
      }
    });
  }

  /** A report of the hooks of the agent in one of this window's tabs ("agent-signal"). */
  handleHookSignal(payload: HookSignalPayload): void {
    const tab = this.tabs.find((entry) => entry.ptyId === payload.id);
    const signal = tab ? parseHookSignal(payload) : null;
    if (!tab || !signal) return;
    this.withTerminal(tab.id, (current, terminal) => noteHookSignal(this, current, terminal, signal));
  }

  handleExit(ptyId: string, exitCode: number | null): void {
    const tab = this.tabs.find((entry) => entry.ptyId === ptyId);
    const terminal = tab ? this.terminals.get(tab.id) : undefined;
    if (!tab) return;
    if (!terminal) {
      handleExit(this, tab, exitCode);
      return;
    }
    // The emulator may not have parsed the shell's last output yet; it is shown before the note.
    terminal.screen.write("", () => {
      if (this.getTab(tab.id) !== tab) return;
      if (this.terminals.get(tab.id) === terminal) endAtExit(this, tab, terminal);
      handleExit(this, tab, exitCode);
    });
  }

  clearTranscript(tabId: string): void {
    clearTranscript(this, tabId);
  }

  refreshBranch(tabId: string): Promise<void> {
    return refreshBranch(this, tabId);
  }

  async sendCommand(tabId: string, text: string): Promise<boolean> {
    const written = await sendCommand(this, tabId, text);
    // A line the shell does not start (an unclosed quote) leaves it reading the rest.
    const terminal = this.terminals.get(tabId);
    if (terminal) watchInput(this, tabId, terminal);
    return written;
  }

  async readerInFront(tabId: string): Promise<LineReader> {
    const tab = this.getTab(tabId);
    if (!tab) return { kind: "unknown", name: "the program" };
    try {
      return lineReaderOf(await getForegroundProcess(tab.ptyId), tab.shellName);
    } catch {
      return { kind: "unknown", name: tab.program ?? "the program" };
    }
  }

  confirmTyping(programName: string, data: string): Promise<boolean> {
    return this.questions.ask(typingQuestion(programName, data));
  }

  writeToTab(tabId: string, data: string): Promise<void> {
    return writeToTab(this, tabId, data);
  }

  // --- prompt queue ---

  enqueuePrompt(tabId: string, text: string): void {
    enqueuePrompt(this, tabId, text);
  }

  removeFromQueue(tabId: string, promptId: string): void {
    removeFromQueue(this, tabId, promptId);
  }

  updateQueuedPrompt(tabId: string, promptId: string, text: string): void {
    updateQueuedPrompt(this, tabId, promptId, text);
  }

  reorderQueue(tabId: string, promptIds: readonly string[]): void {
    reorderQueue(this, tabId, promptIds);
  }

  clearQueue(tabId: string): void {
    clearQueue(this, tabId);
  }

  drainQueue(tabId: string): void {
    drainQueue(this, tabId);
  }

  sendQueuedPrompt(tabId: string, promptId: string): void {
    sendQueuedPrompt(this, tabId, promptId);
  }

  // --- attachments ---

  attachFiles(tabId: string, paths: readonly string[]): Promise<void> {
    return attachFiles(this, tabId, paths);
  }

  captureAttachment(tab: Tab): TerminalAttachment {
    return captureAttachment(tab);
  }

  attachWorktreeChangesTo(targetTabId: string, sourceTabId: string): Promise<void> {
    return attachWorktreeChangesTo(this, targetTabId, sourceTabId);
  }

  attachTerminalsTo(targetTabId: string, sourceTabIds: readonly string[]): void {
    attachTerminalsTo(this, targetTabId, sourceTabIds);
  }

  removeAttachment(tabId: string, attachmentId: string): void {
    removeAttachment(this, tabId, attachmentId);
  }

  toggleAttachmentExpand(tabId: string, attachmentId: string): void {
    toggleAttachmentExpand(this, tabId, attachmentId);
  }

  clearAttachments(tabId: string): void {
    clearAttachments(this, tabId);
  }
}
