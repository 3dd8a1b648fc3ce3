// One tab's terminal emulator and the part of its screen that becomes the transcript.
// The emulator stays unopened (no DOM) unless a view opens it as a live terminal; lines that
// scroll above the screen are final and handed over once, lines still on the screen are live.
import { Terminal, type IBufferCell, type IBufferLine, type IMarker } from "@xterm/xterm";
import { parseOsc7501, parseOsc777, parseOsc9, plainTitle, type TerminalSignal } from "../agent/agent-signals";
import { parseCommandMark, pathFromOsc7Payload, type CommandMark } from "./command-marks";
import { CsiCountClamp } from "./csi-count-clamp";
import { plainRows, startOfLastLines } from "./plain-run";
import { ScreenLineReader } from "./screen-row-reader";
import { ScreenProgramWatch } from "./screen-program-watch";
import { xtermInternals, type XtermInternals } from "./xterm-internals";
import type { RowPiece } from "../transcript/transcript-row";

/** The transcript keeps what scrolls away, so the emulator needs little history of its own. */
export const SCREEN_SCROLLBACK = 500;
export const DEFAULT_COLUMNS = 80;
export const DEFAULT_ROWS = 24;
/** About what the emulator parses in one of its time slices in the page. */
const WRITE_SLICE = 64 * 1024;
/** Fewer plain lines than this, in bytes, are parsed as they come: skipping them would not pay. */
const PLAIN_RUN_MIN_SKIP = 8 * 1024;
const SPACE = 0x20;
/** The end of a shell's prompt line: "%", "$" or "#". */
const PROMPT_END = /[%$#]$/;

export interface ScreenListener {
  /** The emulator's answers to a program's queries, and keys typed into the opened terminal. */
  reply(data: string): void;
  /** Called while the chunk is parsed, so the cursor is where the shell wrote the mark. */
  mark(mark: CommandMark): void;
  workingDirectory(path: string): void;
  /**
   * A program took the whole screen, or gave it back: it switched to the alternate screen, or
   * the running command's program erased the normal screen and drives it as a screen program.
   */
  fullScreen(active: boolean): void;
  /** A notification or progress report the program wrote. */
  signal?(signal: TerminalSignal): void;
  /** The window title the program set (OSC 0/2), already reduced to one plain line. */
  title?(title: string): void;
  bell?(): void;
}

/** The visible screen as text, for rules that read what the user sees. */
export interface ScreenText {
  /** Each row of the screen, without trailing blanks. */
  lines: string[];
  /** Per row: it continues the row above, which the terminal wrapped at its last column. */
  wrapped: boolean[];
  /** Row of the cursor within `lines`. */
  cursorRow: number;
  /**
   * The row's text without its dim and inverse cells: what was typed, without a placeholder
   * shown in dim text or the block a program draws as its cursor.
   */
  undimmed?(row: number): string;
}

interface Piece {
  text: string;
  /** A quiet moment's first output: parsed at once, and never held for input. */
  urgent: boolean;
  parsed?: () => void;
  /**
   * Unset until the piece is looked at. True: the lines of a plain run after its first, most of
   * which the emulator may skip. False: such lines that could not be skipped, parsed as they are.
   */
  plainRest?: boolean;
}

/** Whether output that is behind should wait for the user's input to be answered. */
export interface InputGate {
  readonly holding: boolean;
  whenReleased(resume: () => void): void;
}

export interface ScreenOptions {
  columns?: number;
  rows?: number;
  /** Holds output the emulator is behind on while the user's input is answered. */
  inputFirst?: InputGate;
  /** Whether long plain runs may skip the emulator; the tests compare with and without. */
  skipsPlainRuns?: boolean;
  /**
   * The emulator's internals the fast paths use; by default the page's. Null, as when they are
   * not as expected: no plain run is skipped, whatever `skipsPlainRuns` says, and a quiet
   * moment's first output is parsed on the emulator's next turn rather than within the write.
   */
  internals?: XtermInternals | null;
}

interface Position {
  marker: IMarker;
  column: number;
}

interface Capture extends Position {
  /** Output starts on the line after the marked one: that one holds the command's echo. */
  afterLine: boolean;
}

export class TerminalScreen {
  readonly terminal: Terminal;
  private readonly cell: IBufferCell;
  private readonly reader: ScreenLineReader;
  /** Top row of the scroll region per buffer: rows only leave the screen for good when it is 0. */
  private regionTop = { normal: 0, alternate: 0 };
  private capture: Capture | null = null;
  private input: Position | null = null;
  private finalLines: RowPiece[] = [];
  /** The first row of the normal buffer not yet handed over as scrolled away. */
  private takenUpTo = 0;
  private lastBaseY = 0;
  private lastViewportY = 0;
  private activeType: "normal" | "alternate" = "normal";
  private readonly screenProgram: ScreenProgramWatch;
  /** What the listener was last told of `fullScreen`. */
  private fullScreenTold = false;
  private unparsedWrites = 0;
  /** Output not yet handed to the emulator, in order. */
  private readonly waiting: Piece[] = [];
  /** The emulator is being cleared after skipped lines: its scrolling takes nothing. */
  private clearing = false;
  /** The emulator holds a piece it has not parsed yet. */
  private inEmulator = false;
  private resumeAsked = false;
  private readonly counts = new CsiCountClamp();

  private readonly inputFirst: InputGate | undefined;
  private readonly internals: XtermInternals | null;
  /** The internals plain runs are skipped with; null when none are skipped. */
  private readonly skipsWith: XtermInternals | null;

  constructor(
    private readonly listener: ScreenListener,
    { columns = DEFAULT_COLUMNS, rows = DEFAULT_ROWS, inputFirst, skipsPlainRuns = true, internals = xtermInternals() }: ScreenOptions = {},
  ) {
    this.inputFirst = inputFirst;
    this.internals = internals;
    this.skipsWith = skipsPlainRuns ? internals : null;
    this.terminal = new Terminal({ cols: columns, rows, scrollback: SCREEN_SCROLLBACK, allowProposedApi: true });
    this.cell = this.terminal.buffer.normal.getNullCell();
    this.reader = new ScreenLineReader(this.terminal.buffer.normal.getNullCell());
    this.screenProgram = new ScreenProgramWatch(this.terminal, () => this.tellFullScreen());
    const { parser } = this.terminal;
    parser.registerOscHandler(133, (payload) => {
      const mark = parseCommandMark(payload);
      if (mark !== null) this.listener.mark(mark);
      return true;
    });
    parser.registerOscHandler(7, (payload) => {
      const path = pathFromOsc7Payload(payload);
      if (path !== null) this.listener.workingDirectory(path);
      return true;
    });
    parser.registerOscHandler(9, (payload) => {
      const signal = parseOsc9(payload);
      if (signal) this.listener.signal?.(signal);
      return true;
    });
    parser.registerOscHandler(777, (payload) => {
      const signal = parseOsc777(payload);
      if (signal) this.listener.signal?.(signal);
      return true;
    });
    parser.registerOscHandler(7501, (payload) => {
      const signal = parseOsc7501(payload);
      if (signal) this.listener.signal?.(signal);
      return true;
    });
    this.terminal.onTitleChange((title) => this.listener.title?.(plainTitle(title)));
    this.terminal.onBell(() => this.listener.bell?.());
    // Returning false lets the emulator act on the sequence as well; we only note the region.
    parser.registerCsiHandler({ final: "r" }, (params) => {
      const top = typeof params[0] === "number" && params[0] > 0 ? params[0] : 1;
      const bottom = typeof params[1] === "number" && params[1] > 0 ? params[1] : this.terminal.rows;
      if (top < bottom) this.regionTop[this.terminal.buffer.active.type] = top - 1;
      return false;
    });
    parser.registerCsiHandler({ intermediates: "!", final: "p" }, () => {
      this.regionTop[this.terminal.buffer.active.type] = 0;
      return false;
    });
    parser.registerEscHandler({ final: "c" }, () => {
      this.regionTop = { normal: 0, alternate: 0 };
      return false;
    });
    parser.registerCsiHandler({ final: "J" }, (params) => {
      if (this.capture && this.terminal.buffer.active.type === "normal") {
        this.screenProgram.noteErase(typeof params[0] === "number" ? params[0] : 0);
      }
      return false;
    });
    this.terminal.onData((data) => this.listener.reply(data));
    this.terminal.onScroll(() => this.takeScrolledLines());
    this.terminal.buffer.onBufferChange((buffer) => {
      this.activeType = buffer.type;
      this.tellFullScreen();
    });
  }

  /**
   * The first chunk after the emulator has caught up is parsed at once, within this call, as the
   * emulator does for a chunk that follows a keystroke: the answer to a command shows without
   * waiting for a timer turn behind the page's rendering. Chunks that arrive while it is still
   * busy queue behind the rest as usual. A flood's large chunk goes in slices, between which the
   * emulator yields to the page, so a click or a tab switch is not held for the whole chunk.
   * The emulator is handed one piece at a time, so output that is behind can wait while the
   * user's input goes first.
   */
  write(chunk: string, parsed: () => void): void {
    // Lowered at the size the screen has now: a resize before the emulator catches up to this
    // chunk leaves an oversize count at the old size.
    const data = this.counts.clamp(chunk, { columns: this.terminal.cols, rows: this.terminal.rows, scrollback: SCREEN_SCROLLBACK });
    const caughtUp = this.unparsedWrites === 0;
    this.unparsedWrites += 1;
    let start = 0;
    for (; data.length - start > WRITE_SLICE; start += WRITE_SLICE) {
      this.waiting.push({ text: data.slice(start, start + WRITE_SLICE), urgent: caughtUp && start === 0 });
    }
    this.waiting.push({
      text: start === 0 ? data : data.slice(start),
      urgent: caughtUp && start === 0,
      parsed: () => {
        this.unparsedWrites -= 1;
        parsed();
      },
    });
    this.feed();
  }

  private feed(): void {
    if (this.inEmulator || this.waiting.length === 0) return;
    let next = this.waiting[0]!;
    if (!next.urgent && this.inputFirst?.holding) {
      if (!this.resumeAsked) {
        this.resumeAsked = true;
        this.inputFirst.whenReleased(() => {
          this.resumeAsked = false;
          this.feed();
        });
      }
      return;
    }
    this.waiting.shift();
    if (next.plainRest) {
      this.skipPlainLines(next);
      return;
    }
    if (next.plainRest === undefined && this.skipsWith && !this.isOpen) {
      // The first line ends the row the cursor is on: what the lines after it do is known once
      // the emulator has taken it.
      const rest = this.restAfterFirstLine(next.text);
      if (rest > 0) {
        this.waiting.unshift({ text: next.text.slice(rest), urgent: false, parsed: next.parsed, plainRest: true });
        next = { text: next.text.slice(0, rest), urgent: next.urgent };
      }
    }
    this.inEmulator = true;
    if (next.urgent) this.internals?.putInputFirst(this.terminal);
    // Handed on from within the emulator's callback, the next piece is parsed in the same time
    // slice when there is time left in it.
    this.terminal.write(next.text, () => {
      this.inEmulator = false;
      this.screenProgram.chunkParsed();
      next.parsed?.();
      this.feed();
    });
  }

  /**
   * Lines of a plain run (printable text and colour changes) that find the screen in its
   * plainest state (default colours, nothing below the cursor, the whole screen scrolling) would
   * all scroll away unchanged but the last screenful. Those lines, and the rows above the cursor
   * they would push off first, become final lines here; the emulator is cleared and parses only
   * the last screenful. The screen and the transcript end as the emulator alone would leave them;
   * the emulator's scrollback, which the transcript stands in for, holds only what scrolled after
   * the skip. Lines that are not plain, too few of them, or a screen that is not plain have the
   * emulator parse them as they are.
   */
  private skipPlainLines(piece: Piece): void {
    // Opened as a live terminal, the emulator's scrollback is the user's to scroll: never cleared.
    const internals = this.skipsWith;
    const kept = this.isOpen || !internals ? 0 : startOfLastLines(piece.text, this.keptLines());
    const rows = kept > 0 && internals && this.screenIsPlain(internals) ? plainRows(piece.text, kept, this.reader.styleOfWords) : null;
    if (rows === null) {
      this.waiting.unshift({ ...piece, plainRest: false });
      this.feed();
      return;
    }
    const buffer = this.terminal.buffer.normal;
    if (this.capture && !this.screenProgram.drivesScreen) {
      this.takeRowsAbove(buffer.baseY + buffer.cursorY);
      for (const row of rows) this.finalLines.push(row);
    }
    // Cleared within this call, not by a write parsed later: a view that opens the emulator
    // in between would see its scrollback wiped.
    this.clearing = true;
    this.terminal.clear();
    this.clearing = false;
    this.takenUpTo = buffer.baseY;
    this.lastBaseY = buffer.baseY;
    this.lastViewportY = buffer.viewportY;
    if (this.capture) {
      this.capture.marker.dispose();
      this.capture = { ...this.positionHere(), afterLine: false };
    }
    this.waiting.unshift({ text: piece.text.slice(kept), urgent: false, parsed: piece.parsed });
    this.feed();
  }

  /** A view has opened the emulator as a live terminal (it stays open once it has been). */
  private get isOpen(): boolean {
    return this.terminal.element !== undefined;
  }

  /** The lines a skip leaves to the emulator: one for each row of the screen. */
  private keptLines(): number {
    return this.terminal.rows;
  }

  /**
   * Where the text goes on after its first line, when enough lines follow it to be worth a skip
   * ahead of the last ones the emulator keeps; 0 when they are too few. Whether those lines are
   * plain is read when the first line has been parsed: the first line and the kept lines may
   * hold anything.
   */
  private restAfterFirstLine(text: string): number {
    if (text.length < PLAIN_RUN_MIN_SKIP) return 0;
    const rest = text.indexOf("\r\n") + 2;
    const kept = startOfLastLines(text, this.keptLines());
    return rest < 2 || kept - rest < PLAIN_RUN_MIN_SKIP ? 0 : rest;
  }

  private screenIsPlain(internals: XtermInternals): boolean {
    const active = this.terminal.buffer.active;
    const modes = this.terminal.modes;
    if (active.type !== "normal" || active.cursorX !== 0 || active.viewportY !== active.baseY) return false;
    if (modes.insertMode || !modes.wraparoundMode || modes.originMode || !internals.writesPlainly(this.terminal)) return false;
    // Lines written over rows that hold something would leave its ends behind.
    const cell = this.cell;
    for (let row = active.cursorY; row < this.terminal.rows; row++) {
      const line = active.getLine(active.baseY + row);
      if (!line) return false;
      for (let column = 0; column < line.length; column++) {
        line.getCell(column, cell);
        const code = cell.getCode();
        if ((code !== 0 && code !== SPACE) || !cell.isAttributeDefault()) return false;
      }
    }
    return true;
  }

  /** Output written is still waiting for the emulator: it is behind a flood. */
  get catchingUp(): boolean {
    return this.unparsedWrites > 0;
  }

  /** Answers whether the size changed. */
  resize(columns: number, rows: number): boolean {
    if (columns === this.terminal.cols && rows === this.terminal.rows) return false;
    this.terminal.resize(columns, rows);
    this.regionTop = { normal: 0, alternate: 0 };
    return true;
  }

  get bracketedPaste(): boolean {
    return this.terminal.modes.bracketedPasteMode;
  }

  /** What the screen shows now, row by row: the alternate screen while a full-screen program holds it. */
  screenText(): ScreenText {
    const buffer = this.terminal.buffer.active;
    const lines: string[] = [];
    const wrapped: boolean[] = [];
    for (let row = 0; row < this.terminal.rows; row++) {
      const line = buffer.getLine(buffer.baseY + row);
      lines.push(line?.translateToString(true) ?? "");
      wrapped.push(line?.isWrapped ?? false);
    }
    const cell = this.cell;
    const undimmed = (row: number): string => {
      const line = buffer.getLine(buffer.baseY + row);
      if (!line) return "";
      let text = "";
      for (let column = 0; column < line.length; column++) {
        line.getCell(column, cell);
        if (cell.getWidth() === 0) continue;
        text += cell.isDim() || cell.isInverse() ? " " : cell.getChars() || " ";
      }
      return text.trimEnd();
    };
    return { lines, wrapped, cursorRow: buffer.cursorY, undimmed };
  }

  get alternateActive(): boolean {
    return this.terminal.buffer.active.type === "alternate";
  }

  /** A program holds the whole screen: the alternate screen, or the normal one driven as a screen. */
  get fullScreenActive(): boolean {
    return this.activeType === "alternate" || this.screenProgram.drivesScreen;
  }

  private tellFullScreen(): void {
    const active = this.fullScreenActive;
    if (active === this.fullScreenTold) return;
    this.fullScreenTold = active;
    this.listener.fullScreen(active);
  }

  /** The transcript takes the running command's output from the screen. */
  get capturing(): boolean {
    return this.capture !== null;
  }

  /**
   * Output from the cursor on belongs to the transcript; with `afterLine`, from the next line on,
   * for a shell that echoes the command it was sent on the cursor's line.
   */
  startCapture(afterLine = false): void {
    this.endCapture();
    this.screenProgram.release();
    this.capture = { ...this.positionHere(), afterLine };
  }

  /**
   * Stops capturing; answers the lines not yet handed over, final and live, in order. A program
   * that drove the whole screen gives it back now.
   */
  finishCapture(): RowPiece[] {
    if (!this.capture) return [];
    const lines = [...this.takeFinalLines(), ...this.liveLines()];
    this.endCapture();
    this.screenProgram.release();
    return lines;
  }

  /** Lines that scrolled above the screen since the last call; each is handed over once. */
  takeFinalLines(): RowPiece[] {
    const lines = this.finalLines;
    this.finalLines = [];
    return lines;
  }

  /**
   * The captured lines still on the screen, without blank lines at the end. Rows below the
   * cursor count: a program that parks its cursor in an input box (a menu drawn under it, key
   * hints at the foot) shows them, so they are output.
   */
  liveLines(): RowPiece[] {
    if (!this.capture || this.screenProgram.drivesScreen) return [];
    const buffer = this.terminal.buffer.normal;
    const lastLine = buffer.baseY + this.terminal.rows - 1;
    const start = this.captureStart(this.capture);
    const lines: RowPiece[] = [];
    for (let index = Math.max(start.line, this.takenUpTo); index <= lastLine; index++) {
      const line = buffer.getLine(index);
      if (!line) break;
      lines.push(this.readRow(index, line, index === start.line ? start.column : 0));
    }
    while (lines.length > 0 && lines[lines.length - 1]!.text.trimEnd() === "") lines.pop();
    return lines;
  }

  /** The first row and column of the captured output. */
  private captureStart(capture: Capture): { line: number; column: number } {
    if (capture.marker.isDisposed) return { line: 0, column: 0 };
    if (!capture.afterLine) return { line: capture.marker.line, column: capture.column };
    const buffer = this.terminal.buffer.normal;
    let line = capture.marker.line + 1;
    while (buffer.getLine(line)?.isWrapped) line++;
    return { line, column: 0 };
  }

  /** Row `index` of the normal buffer from `column` on, whole when the line wraps on past it. */
  private readRow(index: number, line: IBufferLine, column: number): RowPiece {
    const wrapsOn = this.terminal.buffer.normal.getLine(index + 1)?.isWrapped ?? false;
    return this.reader.render(line, column, line.length, wrapsOn);
  }

  /**
   * Captures again from the cursor, as though output began there: the rows shown so far are
   * nobody's any more.
   */
  restartCapture(): void {
    if (!this.capture) return;
    this.capture.marker.dispose();
    this.capture = { ...this.positionHere(), afterLine: false };
    this.finalLines = [];
    const buffer = this.terminal.buffer.normal;
    this.takenUpTo = Math.max(this.takenUpTo, buffer.baseY);
  }

  /**
   * The row the cursor waits on, without its blanks, when it reads as a shell's prompt: it ends
   * in "%", "$" or "#" (a prompt, root's last) and the cursor stands after it. Null otherwise.
   */
  promptAtCursor(): string | null {
    const buffer = this.terminal.buffer.normal;
    if (this.terminal.buffer.active.type !== "normal") return null;
    const line = buffer.getLine(buffer.baseY + buffer.cursorY);
    if (!line) return null;
    const text = line.translateToString(true).trimEnd();
    if (!PROMPT_END.test(text) || buffer.cursorX < text.length) return null;
    return text;
  }

  /** Where the shell's input begins (OSC 133 B). */
  markInput(): void {
    this.input?.marker.dispose();
    this.input = this.positionHere();
  }

  /**
   * The text typed since the input mark. It ends at the first cell nothing was written to: a
   * right-hand prompt stands apart from the input across cells the shell skipped or erased,
   * while blanks the user typed are written cells. A row filled to its end continues on the
   * next when that one wraps from it. "" without a mark.
   */
  typedInput(): string {
    const input = this.input;
    if (!input || input.marker.isDisposed) return "";
    const buffer = this.terminal.buffer.normal;
    let typed = "";
    for (let index = input.marker.line; index < buffer.length; index++) {
      const line = buffer.getLine(index);
      if (!line || (index > input.marker.line && !line.isWrapped)) break;
      for (let column = index === input.marker.line ? input.column : 0; column < line.length; column++) {
        line.getCell(column, this.cell);
        if (this.cell.getWidth() === 0) continue;
        const chars = this.cell.getChars();
        if (chars === "") return typed.trim();
        typed += chars;
      }
    }
    return typed.trim();
  }

  dispose(): void {
    this.endCapture();
    this.input?.marker.dispose();
    this.terminal.dispose();
  }

  private positionHere(): Position {
    const buffer = this.terminal.buffer.normal;
    return { marker: this.terminal.registerMarker(0), column: buffer.cursorX };
  }

  private endCapture(): void {
    this.capture?.marker.dispose();
    this.capture = null;
    this.finalLines = [];
  }

  // Runs while the emulator parses, before the buffer may trim the line away. The event also
  // comes when the buffer switches or the viewport moves; rows count as scrolled away only when
  // the base row advanced, or stayed put in a full buffer whose oldest row was dropped.
  private takeScrolledLines(): void {
    const buffer = this.terminal.buffer.normal;
    const type = this.terminal.buffer.active.type;
    const baseY = buffer.baseY;
    const viewportY = buffer.viewportY;
    const switched = type !== this.activeType;
    const trimmed =
      !switched &&
      baseY === this.lastBaseY &&
      viewportY === this.lastViewportY &&
      buffer.length === this.terminal.rows + SCREEN_SCROLLBACK;
    this.lastBaseY = baseY;
    this.lastViewportY = viewportY;
    if (switched || type !== "normal" || this.clearing) return;
    if (trimmed) this.takenUpTo -= 1;
    if (this.takenUpTo > baseY) this.takenUpTo = baseY;
    this.takeRowsAbove(baseY);
  }

  /** Hands over the captured rows not yet taken, up to the given row of the normal buffer. */
  private takeRowsAbove(end: number): void {
    const capture = this.capture;
    if (!capture || this.regionTop.normal !== 0 || this.screenProgram.drivesScreen) {
      this.takenUpTo = end;
      return;
    }
    const buffer = this.terminal.buffer.normal;
    const start = this.captureStart(capture);
    for (let index = Math.max(this.takenUpTo, start.line); index < end; index++) {
      const line = buffer.getLine(index);
      if (!line) continue;
      this.finalLines.push(this.readRow(index, line, index === start.line ? start.column : 0));
    }
    this.takenUpTo = end;
  }
}
