// The owner of a terminal window's tabs: their sessions in order, the active one, the per-window
// and total caps, and the version counters through which views learn that the list changed.
// Saving goes through the session file and the other window through the handover; what happens
// inside one tab (its output, queue, attachments and sends) is its session's.
import { closeTerminal, createTerminal, createTerminalIn } from "../../platform/commands";
import { listenEvent } from "../../platform/events";
import { closeCurrentWindow, windowExists } from "../../platform/windows";
import { WindowNotice } from "../attention/window-notice";
import { PendingQuestion } from "../agent/pending-question";
import { systemScheduler, type Scheduler } from "../shared/scheduler";
import { SHELL_RESTARTED_NOTE } from "../terminal/exited-terminal";
import { FloodWatch } from "../terminal/flood-watch";
import { InputFirst } from "../terminal/input-first";
import { findLiveTerminals, reattach, shellNameOf, type LiveTerminals } from "../terminal/live-terminals";
import { BRAND_COLORS, brandColorAt } from "../theme/brand-colors";
import { handleExit, handleHookSignal, handleOutput } from "../transcript/output-pipeline";
import { WorktreeRequest } from "../worktrees/worktree-request";
import { worktreeStillThere } from "../worktrees/worktree-presence";
import { OVERFLOW_WINDOW_LABEL, openOverflowWindow } from "./child-windows";
import { emojiForName } from "./emoji-for-name";
import { drainQueue } from "./prompt-queue";
import { startEmulator } from "./session-emulator";
import { handedOverTabs, placeSavedTabs, SessionFile, setAsidePlacedTabs } from "./session-file";
import type { SessionRecord } from "./session-records";
import { MAX_TABS_PER_WINDOW, MAX_TABS_TOTAL, TAB_LIMIT_MESSAGE } from "./tab-caps";
import { systemMessage, type Tab, type TabWorktree } from "./tab-records";
import { TabSession, type SessionWindow } from "./tab-session";
import { WindowHandover, type WindowId } from "./window-handover";
import { TranscriptKeeper } from "../transcripts/transcript-keeper";
import { appTranscriptFiles, type TranscriptFiles } from "../../platform/transcripts";

export type { SessionRecord } from "./session-records";
export type { Tab, TabMessage, TabState } from "./tab-records";
export { BRAND_COLORS } from "../theme/brand-colors";
export { emojiForName } from "./emoji-for-name";
export { MAX_TABS_PER_WINDOW, MAX_TABS_TOTAL } from "./tab-caps";

export interface TabManagerOptions {
  scheduler?: Scheduler;
  openOverflowWindow?: () => Promise<void>;
  /** Where the tabs' transcripts are kept; the app's own files when not given. */
  transcriptFiles?: TranscriptFiles | null;
}

export class TabManager {
  static readonly BRAND_COLORS = BRAND_COLORS;

  activeTabId: string | null = null;
  listeners = new Set<() => void>();
  initialized = false;
  _listVersion = 0;
  _activeIdVersion = 0;
  _cachedTabList: Tab[] | null = null;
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
  /** Which window this is, the other one's tab count, and tabs handed to it. */
  readonly handover: WindowHandover;
  /** The window's tabs in "sessions.json". */
  readonly sessionFile: SessionFile;
  /** The window's tabs' sessions in display order. */
  private readonly openSessions: TabSession[] = [];
  /** Keeps each tab's transcript for the next start. */
  readonly transcripts: TranscriptKeeper;
  /** What every tab's session shares with the others of this window. */
  private readonly sessionWindow: SessionWindow;
  private readonly unlisteners: Array<() => void> = [];
  /** Tabs being created here whose terminals are still starting: they count against the caps. */
  private creating = 0;

  constructor(options: TabManagerOptions = {}) {
    this.scheduler = options.scheduler ?? systemScheduler;
    this.flood = new FloodWatch(this.scheduler);
    this.inputFirst = new InputFirst(this.scheduler);
    this.notice = new WindowNotice(this.scheduler);
    this.handover = new WindowHandover(this.scheduler, options.openOverflowWindow ?? openOverflowWindow, () =>
      this.callListeners(),
    );
    this.sessionFile = new SessionFile(this.scheduler, () => ({
      windowId: this.windowId,
      tabs: this.tabs,
      activeTabId: this.activeTabId,
    }));
    const files = options.transcriptFiles === undefined ? appTranscriptFiles() : options.transcriptFiles;
    this.transcripts = new TranscriptKeeper({ files, tabs: () => this.tabs, scheduler: this.scheduler });
    this.sessionWindow = {
      scheduler: this.scheduler,
      flood: this.flood,
      questions: this.questions,
      isInFront: (tabId) => this.isInFront(tabId),
      changed: () => this.callListeners(),
      contentChanged: (tabId) => this.transcripts.noteChange(tabId),
      drainQueue,
      startTerminal: (session) => startEmulator(session, this.inputFirst, () => this.sessionFile.persist()),
    };
  }

  get windowId(): WindowId {
    return this.handover.windowId;
  }

  /** The window's tabs in display order; live records, mutated in place. */
  get tabs(): Tab[] {
    return this.openSessions.map((session) => session.tab);
  }

  get sessions(): readonly TabSession[] {
    return this.openSessions;
  }

  /** The session of one of this window's tabs. */
  session(tabId: string): TabSession | undefined {
    return this.openSessions.find((session) => session.id === tabId);
  }

  get activeSession(): TabSession | undefined {
    return this.activeTabId === null ? undefined : this.session(this.activeTabId);
  }

  get activeTab(): Tab | null {
    return this.activeSession?.tab ?? null;
  }

  get totalTabCount(): number {
    return this.openSessions.length + this.handover.otherWindowTabCount;
  }

  /** A new tab fits in this window, counting those whose shells are still starting. */
  private get hasRoom(): boolean {
    return this.openSessions.length + this.creating < MAX_TABS_PER_WINDOW;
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
    this._cachedTabList ??= this.tabs;
    return this._cachedTabList;
  }

  getTab(id: string): Tab | undefined {
    return this.session(id)?.tab;
  }

  getTabMetaVersion(id: string): number {
    return this.session(id)?.metaVersion ?? 0;
  }

  getTabVersion(id: string): number {
    return this.session(id)?.version ?? 0;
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

  /** The tab the user looks at: the window's selected tab, while the window has the focus. */
  isInFront(tabId: string): boolean {
    if (this.activeTabId !== tabId) return false;
    return typeof document === "undefined" || document.hasFocus();
  }

  /** Starts the window's tab management once; a second call, even during the first, does nothing. */
  async init(windowId: WindowId = "main"): Promise<void> {
    if (this.initialized) return;
    this.initialized = true;
    // Listening comes before any terminal exists, so no output of a restored shell is missed.
    this.unlisteners.push(
      listenEvent("pty-output", (payload) => {
        const session = this.sessionOfTerminal(payload.id);
        if (session) handleOutput(session, payload.data, payload.bytes);
      }),
      listenEvent("pty-exit", (payload) => {
        const session = this.sessionOfTerminal(payload.id);
        if (session) handleExit(session, payload.exitCode);
      }),
      listenEvent("agent-signal", (payload) => {
        const session = this.sessionOfTerminal(payload.id);
        if (session) handleHookSignal(session, payload);
      }),
      this.handover.hear(windowId, () => this.openSessions.length),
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
    this.sessionFile.cancel();
    for (const session of this.openSessions.splice(0)) session.close();
  }

  /** The session of the tab whose terminal this is; output of other windows' tabs is not this window's. */
  private sessionOfTerminal(ptyId: string): TabSession | undefined {
    return this.openSessions.find((session) => session.tab.ptyId === ptyId);
  }

  private async startMainWindow(): Promise<void> {
    const live = await findLiveTerminals();
    const overflowOpen = await windowExists(OVERFLOW_WINDOW_LABEL);
    const { placement, activeTabId } = await placeSavedTabs(overflowOpen);
    await this.restoreAll(placement.main, live, "tab");
    this.activeTabId = this.tabs.some((tab) => tab.id === activeTabId) ? (activeTabId as string) : (this.tabs[0]?.id ?? null);
    this.notify();
    await setAsidePlacedTabs(placement, overflowOpen);
    if (this.openSessions.length === 0) {
      if (overflowOpen) await this.handover.untilOtherWindowHeard();
      await this.createTab();
    }
    // The file says at once what each window holds, and it is written before the overflow
    // window opens, because that window starts by reading it.
    await this.sessionFile.saveNow();
    if (placement.overflow.length > 0) await this.handover.openOverflow();
    this.handover.tellTabCount();
  }

  private async startOverflowWindow(): Promise<void> {
    const live = await findLiveTerminals();
    const handedOver = await handedOverTabs();
    if (handedOver.length > 0) {
      await this.restoreAll(handedOver, live, "overflow tab");
      this.activeTabId = this.tabs[0]?.id ?? null;
      this.notify();
    }
    if (this.openSessions.length === 0) {
      // Its name counts the main window's tabs, so "Terminal 7" follows the main window's six.
      await this.handover.untilOtherWindowHeard();
      await this.createTab();
    }
    // "overflowTabs" now records what this window holds, so the main window's next save
    // cannot leave these tabs out of the file.
    await this.sessionFile.saveNow();
    this.handover.tellTabCount();
  }

  /** Restores the saved tabs in order; one that cannot come back is skipped with a warning. */
  private async restoreAll(records: readonly SessionRecord[], live: LiveTerminals, what: string): Promise<void> {
    for (const record of records) {
      try {
        await this.restoreTab(record, live);
      } catch (error) {
        console.warn(`Failed to restore ${what} ${record.id}:`, error);
      }
    }
    this.colorRotation = this.openSessions.length;
  }

  /**
   * Brings a saved tab back: onto its terminal when that still lives (a reloaded page), else
   * with a new shell in its directory. Announcing and saving are the caller's.
   */
  private async restoreTab(record: SessionRecord, live: LiveTerminals): Promise<Tab> {
    const kept = this.transcripts.load(record.id);
    const reattached = await reattach(record.ptyId, live);
    // A worktree removed since the tab was saved is said so, never made again behind the user's back.
    const worktree = record.worktree && (await worktreeStillThere(record.worktree)) ? record.worktree : undefined;
    const savedCwd = record.worktree && !worktree ? record.worktree.repo : record.cwd;
    const cwd = reattached?.cwd ?? savedCwd;
    const ptyId = reattached?.ptyId ?? (await createTerminalIn(savedCwd));
    const session = this.openSession({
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
    const tab = session.tab;
    // Shown when read, without holding up the tabs' start.
    void kept.then((found) => {
      if (!session.closed && this.transcripts.showKept(tab, found)) session.notifyContent();
    });
    if (record.worktree && !worktree) {
      tab.messages.push(
        systemMessage(`The worktree ${record.worktree.path} is gone; this tab now runs in ${savedCwd}`, this.scheduler.now()),
      );
    }
    this.openSessions.push(session);
    // A shell taken back may be in the middle of a program, whose output belongs to the transcript.
    if (!reattached) session.awaitingFirstCommand = true;
    tab.shellName = await shellNameOf(ptyId, live);
    return tab;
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
      await this.handover.handOver(name, cwd);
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
    const session = this.openSession({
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
    const tab = session.tab;
    this.openSessions.push(session);
    this.activeTabId = tab.id;
    session.awaitingFirstCommand = true;
    // Asked once the tab is listed, so that none of the new shell's output is missed meanwhile.
    tab.shellName = await shellNameOf(ptyId);
    this.sessionFile.persist();
    this.notifyList();
    this.notifyActiveId();
    this.handover.tellTabCount();
    return tab;
  }

  /** A session for a new record; listing it is the caller's. */
  private openSession(fields: {
    id: string;
    ptyId: string;
    name: string;
    color: string;
    emoji: string;
    emojiLocked: boolean;
    cwd: string;
    notice: string;
    worktree?: TabWorktree;
  }): TabSession {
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
    return new TabSession(tab, this.sessionWindow);
  }

  /** Ends the tab's shell and removes the tab; a failed close leaves the tab as it was. */
  async closeTab(tabId: string): Promise<void> {
    const session = this.session(tabId);
    if (!session) return;
    await closeTerminal(session.tab.ptyId);
    const index = this.openSessions.indexOf(session);
    if (index < 0) return;
    this.openSessions.splice(index, 1);
    session.close();
    void this.transcripts.forget(tabId);
    if (this.activeTabId === tabId) {
      this.activeTabId = this.openSessions.at(-1)?.id ?? null;
      this.notifyActiveId();
    }
    if (this.openSessions.length > 0) {
      this.sessionFile.persist();
      this.notifyList();
      this.handover.tellTabCount();
      return;
    }
    if (this.windowId === "overflow") {
      // Emptied now, so the closed tabs do not come back when the window next opens.
      await this.sessionFile.saveNow();
      this.handover.tellTabCount();
      await closeCurrentWindow();
      return;
    }
    try {
      await this.createTab();
    } catch (error) {
      // Without a replacement tab the list must still stop showing the closed one.
      this.sessionFile.persist();
      this.notifyList();
      throw error;
    }
  }

  selectTab(tabId: string): void {
    if (!this.session(tabId)) return;
    this.activeTabId = tabId;
    this.sessionFile.persist();
    this.notifyActiveId();
  }

  /**
   * Moves the tab `step` places earlier (negative) or later (positive), stopping at the ends.
   * Answers whether it moved; the new order is saved like any other change of the list.
   */
  moveTab(tabId: string, step: number): boolean {
    const from = this.openSessions.findIndex((session) => session.id === tabId);
    if (from < 0) return false;
    const to = Math.min(Math.max(from + step, 0), this.openSessions.length - 1);
    if (to === from) return false;
    const [session] = this.openSessions.splice(from, 1);
    this.openSessions.splice(to, 0, session!);
    this.sessionFile.persist();
    this.notifyList();
    return true;
  }

  /** Takes the name as given; the emoji follows it unless the user chose one. */
  renameTab(tabId: string, name: string): void {
    this.editTab(tabId, (tab) => {
      tab.name = name;
      if (!tab.emojiLocked) tab.emoji = emojiForName(name);
    });
  }

  recolorTab(tabId: string, color: string): void {
    this.editTab(tabId, (tab) => {
      tab.color = color;
    });
  }

  /** A chosen emoji sticks through renames; null goes back to the one the name gives. */
  setEmoji(tabId: string, emoji: string | null): void {
    this.editTab(tabId, (tab) => {
      tab.emoji = emoji ?? emojiForName(tab.name);
      tab.emojiLocked = emoji !== null;
    });
  }

  /** A change of what is saved of the tab: it is saved, and views see its meta change. */
  private editTab(tabId: string, edit: (tab: Tab) => void): void {
    const session = this.session(tabId);
    if (!session) return;
    edit(session.tab);
    this.sessionFile.persist();
    session.notifyMeta();
  }

  toggleShowTerminal(tabId: string): void {
    const session = this.session(tabId);
    if (!session) return;
    session.tab.showTerminal = !session.tab.showTerminal;
    session.notifyMeta();
  }

  /** The tab's worktree was removed: the tab stays, with a note saying so, and is saved without it. */
  leaveWorktree(tabId: string, note: string): void {
    const session = this.session(tabId);
    if (!session) return;
    const tab = session.tab;
    delete tab.worktree;
    delete tab.worktreeChanges;
    tab.messages.push(systemMessage(note, this.scheduler.now()));
    this.sessionFile.persist();
    session.notifyMeta();
    session.notifyContent();
  }

  /** Starts a new shell in the directory of a tab whose terminal is gone; the transcript stays. */
  async restartShell(tabId: string): Promise<void> {
    const session = this.session(tabId);
    if (!session?.tab.terminalExited) return;
    const tab = session.tab;
    const ptyId = await createTerminalIn(tab.cwd);
    // Closed, or already restarted by an earlier click, while the shell started.
    if (session.closed || !tab.terminalExited) {
      closeTerminal(ptyId).catch(() => {});
      return;
    }
    session.restartTerminal();
    tab.ptyId = ptyId;
    tab.terminalExited = false;
    tab.exitCode = null;
    tab.state = "idle";
    tab.messages.push(systemMessage(SHELL_RESTARTED_NOTE + tab.cwd, this.scheduler.now()));
    session.awaitingFirstCommand = true;
    tab.shellName = await shellNameOf(ptyId);
    this.sessionFile.persist();
    session.notifyMeta();
    session.notifyContent();
  }

  /**
   * Gets the window ready to go: its tabs are saved. The overflow window also gives up its
   * shells and tells the main window it holds none; its records stay under "overflowTabs",
   * so the tabs come back when it opens again. The shells are not waited for, so a close
   * (or a quit) does not take longer for each one.
   */
  async prepareToClose(): Promise<void> {
    await Promise.all([this.sessionFile.flush(), this.transcripts.flush()]);
    if (this.windowId !== "overflow") return;
    await this.handover.tellGone();
    for (const { tab } of this.openSessions) {
      closeTerminal(tab.ptyId).catch((error: unknown) => console.warn("Failed to close terminal:", error));
    }
  }
}
