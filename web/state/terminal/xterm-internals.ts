// The parts of the emulator's internals the fast paths rely on, read here and nowhere else. They
// are not its typed interface and may change in any release, so once per page, before the first
// screen uses them, a probe emulator checks that each is there and behaves as this code expects.
// When anything differs, the page goes without them: every screen parses all its output and
// writes through the public write.
import { Terminal } from "@xterm/xterm";
import { applyColorChange, WordsStyle, type CellStyle, type CellWords } from "./cell-attribute-words";

export interface XtermInternals {
  /**
   * Whether the emulator is between escape sequences, in the default colours and character set,
   * with its scroll region the whole screen: then plain text is written as it reads.
   */
  writesPlainly(terminal: Terminal): boolean;
  /**
   * Has the emulator parse the next write within the call when nothing is queued ahead of it,
   * as it does for output that follows a keystroke, rather than on a later timer turn.
   */
  putInputFirst(terminal: Terminal): void;
}

/** The emulator's core as this code knows it: what the probe checks. */
interface Core {
  _writeBuffer: { handleUserInput(): void };
  _inputHandler: { _curAttrData: CellWords; _parser: { currentState: number } };
  _charsetService: { charset: unknown; glevel: number };
  _bufferService: { buffer: { scrollTop: number; scrollBottom: number } };
}

function coreOf(terminal: Terminal): Core {
  return (terminal as unknown as { _core: Core })._core;
}

const KNOWN_INTERNALS: XtermInternals = {
  writesPlainly(terminal) {
    const core = coreOf(terminal);
    const input = core._inputHandler;
    const charsets = core._charsetService;
    const buffer = core._bufferService.buffer;
    return (
      input._curAttrData.fg === 0 &&
      input._curAttrData.bg === 0 &&
      input._parser.currentState === 0 &&
      charsets.charset === undefined &&
      charsets.glevel === 0 &&
      buffer.scrollTop === 0 &&
      buffer.scrollBottom === terminal.rows - 1
    );
  },
  putInputFirst(terminal) {
    coreOf(terminal)._writeBuffer.handleUserInput();
  },
};

/** The field at `path` below `value`, or undefined where a step of it is missing. */
function fieldAt(value: unknown, path: readonly string[]): unknown {
  let at = value;
  for (const name of path) {
    if ((typeof at !== "object" && typeof at !== "function") || at === null) return undefined;
    at = (at as Record<string, unknown>)[name];
  }
  return at;
}

/** Below the emulator's `_core`: each field the fast paths read, and its type. */
const FIELD_TYPES: readonly [path: readonly string[], type: string][] = [
  [["_writeBuffer", "handleUserInput"], "function"],
  [["_inputHandler", "_curAttrData", "fg"], "number"],
  [["_inputHandler", "_curAttrData", "bg"], "number"],
  [["_inputHandler", "_parser", "currentState"], "number"],
  [["_charsetService", "glevel"], "number"],
  [["_bufferService", "buffer", "scrollTop"], "number"],
  [["_bufferService", "buffer", "scrollBottom"], "number"],
];

/**
 * Output written to the probe in turn, and whether the emulator writes plainly after each: every
 * state `writesPlainly` reads is entered and left once.
 */
const PLAINLY_AFTER: readonly [output: string, plainly: boolean][] = [
  ["", true],
  ["\x1b[", false],
  ["m", true],
  ["\x1b[1;31;48;5;200m", false],
  ["\x1b[0m", true],
  ["\x1b(0", false],
  ["\x1b(B", true],
  ["\x0e", false],
  ["\x0f", true],
  ["\x1b[2;3r", false],
  ["\x1b[r", true],
];

/** Cells written with colour changes the plain runs follow, one change before each cell. */
const COLOURED_CELLS = ["1;31;48;5;200", "0;3;7;38;2;1;2;3", "0;2;9;93;104", "0"];

const STYLE_GETTERS: readonly (keyof CellStyle)[] = [
  "isAttributeDefault",
  "isFgRGB",
  "isFgPalette",
  "getFgColor",
  "isBgRGB",
  "isBgPalette",
  "getBgColor",
  "isInverse",
  "isBold",
  "isDim",
  "isItalic",
  "isUnderline",
  "isStrikethrough",
];

/** Writes `output`; answers whether the emulator parsed it within the call, as asked to. */
function parsesAtOnce(terminal: Terminal, output: string): boolean {
  let parsed = false;
  KNOWN_INTERNALS.putInputFirst(terminal);
  terminal.write(output, () => (parsed = true));
  return parsed;
}

/**
 * Whether each coloured cell reads through its public getters as the plain runs' model of colour
 * changes reads: rows made without the emulator then match the rows read from it.
 */
function cellsReadAsModelled(terminal: Terminal): boolean {
  const output = COLOURED_CELLS.map((change, index) => `\x1b[${change}m${String.fromCharCode(0x41 + index)}`).join("");
  if (!parsesAtOnce(terminal, "\x1b[H" + output)) return false;
  const line = terminal.buffer.normal.getLine(0);
  const cell = terminal.buffer.normal.getNullCell();
  const model = new WordsStyle();
  for (const [column, change] of COLOURED_CELLS.entries()) {
    const text = `${change}m`;
    if (applyColorChange(text, 0, text.length, model) !== text.length || !line?.getCell(column, cell)) return false;
    if (STYLE_GETTERS.some((getter) => cell[getter]() !== model[getter]())) return false;
  }
  return true;
}

/**
 * The internals of `terminal`, a fresh emulator the probe may write to, when they are there and
 * behave as expected; null otherwise.
 */
export function probeInternals(terminal: Terminal): XtermInternals | null {
  try {
    const core = fieldAt(terminal, ["_core"]);
    if (FIELD_TYPES.some(([path, type]) => typeof fieldAt(core, path) !== type)) return null;
    for (const [output, plainly] of PLAINLY_AFTER) {
      if (!parsesAtOnce(terminal, output) || KNOWN_INTERNALS.writesPlainly(terminal) !== plainly) return null;
    }
    return cellsReadAsModelled(terminal) ? KNOWN_INTERNALS : null;
  } catch {
    return null; // a field that is there but does not work as it did
  }
}

let pageInternals: XtermInternals | null | undefined;

/** The emulator's internals for this page, probed on first use; null when the fast paths are off. */
export function xtermInternals(): XtermInternals | null {
  if (pageInternals === undefined) {
    const probe = new Terminal({ cols: 10, rows: 4, scrollback: 0, allowProposedApi: true });
    pageInternals = probeInternals(probe);
    probe.dispose();
    if (pageInternals === null) console.warn("The terminal emulator's internals are not as expected: its fast paths are off");
  }
  return pageInternals;
}

/** The renderer's measurements; read on each call, as there is no renderer before a view opens the emulator. */
interface RenderDimensions {
  css?: { cell?: { width?: number; height?: number } };
}

/** The cell the opened emulator draws, or null while it is unopened or its renderer is not as expected. */
export function renderedCell(terminal: Terminal): { width: number; height: number } | null {
  const core = (terminal as unknown as { _core?: { _renderService?: { dimensions?: RenderDimensions } } })._core;
  let cell: { width?: number; height?: number } | undefined;
  try {
    cell = core?._renderService?.dimensions?.css?.cell;
  } catch {
    return null; // a render service without its renderer yet
  }
  const width = cell?.width ?? 0;
  const height = cell?.height ?? 0;
  return width > 0 && height > 0 ? { width, height } : null;
}
