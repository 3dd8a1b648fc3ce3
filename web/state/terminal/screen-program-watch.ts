// Whether the running command's program drives the whole normal screen. Programs such as top
// never switch to the alternate screen: they erase the normal one and paint it. What tells such a
// program from one that clears the screen before printing lines (clear, a test runner in watch
// mode, an agent that draws its input box at fixed rows under the lines it lets scroll) is the
// keys it has asked the emulator for: a screen program's (application cursor keys or keypad, as
// curses sets them), in effect at the erase or asked for with it. A shell's line editor asks for
// them only while it reads a line, so a command that clears the screen under a nested shell does
// not count.
import type { Terminal } from "@xterm/xterm";

export class ScreenProgramWatch {
  /** The program erased the whole normal screen in the chunk being parsed. */
  private erasedScreen = false;
  private driving = false;

  /** `changed` is called whenever `drivesScreen` changes. */
  constructor(
    private readonly terminal: Terminal,
    private readonly changed: () => void,
  ) {}

  /** The program drives the normal screen; none of that screen is the transcript's. */
  get drivesScreen(): boolean {
    return this.driving;
  }

  /**
   * Called before the emulator erases the normal screen for the running command (CSI J); the
   * cursor is still where the program left it.
   */
  noteErase(mode: number): void {
    const buffer = this.terminal.buffer.normal;
    const fromHome = mode === 0 && buffer.cursorX === 0 && buffer.cursorY === 0;
    if (mode !== 2 && !fromHome) return;
    this.erasedScreen = true;
    this.check();
  }

  /** Called once the emulator has parsed a chunk: keys asked for within it count with its erase. */
  chunkParsed(): void {
    this.check();
    this.erasedScreen = false;
  }

  /** The command is over, and with it whatever its program did to the screen. */
  release(): void {
    this.erasedScreen = false;
    if (!this.driving) return;
    this.driving = false;
    this.changed();
  }

  private check(): void {
    if (!this.erasedScreen || this.driving) return;
    const modes = this.terminal.modes;
    if (!modes.applicationCursorKeysMode && !modes.applicationKeypadMode) return;
    this.driving = true;
    this.changed();
  }
}
