// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { TerminalScreen, type InputGate } from "./terminal-screen";

/** A gate that holds output behind until the test lets it go. */
function heldGate(): InputGate & { release(): void } {
  const waiting: (() => void)[] = [];
  const gate = {
    holding: true,
    whenReleased: (resume: () => void) => (gate.holding ? waiting.push(resume) : resume()),
    release: () => {
      gate.holding = false;
      for (const resume of waiting.splice(0)) resume();
    },
  };
  return gate;
}

afterEach(() => {
  document.body.replaceChildren();
  vi.unstubAllGlobals();
});

describe("a live terminal's scrollback", () => {
  // Guards a skip that cleared the emulator while it was open as a live terminal, wiping the
  // lines the user could scroll back to there. The view may open it before the output comes, or
  // once the emulator has taken a flood's first line and the rest waits behind the user's input.
  it.each(["before the output", "between a flood's first line and the rest"])(
    "keeps every line of a long plain run when a view opens the emulator %s",
    async (moment) => {
      const gate = heldGate();
      const listener = { reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: () => {} };
      const screen = new TerminalScreen(listener, { inputFirst: gate });
      let clears = 0;
      const clear = screen.terminal.clear.bind(screen.terminal);
      screen.terminal.clear = () => {
        clears += 1;
        clear();
      };
      // jsdom has no media queries, which the emulator asks for its pixel ratio.
      vi.stubGlobal("matchMedia", () => ({ matches: false, addListener() {}, removeListener() {}, addEventListener() {}, removeEventListener() {} }));
      const host = document.createElement("div");
      document.body.appendChild(host);
      const open = () => screen.terminal.open(host);
      if (moment === "before the output") open();
      // Enough plain text to be worth a skip, and fewer lines than the emulator keeps.
      const lines = Array.from({ length: 300 }, (_, index) => `line ${index + 1} `.padEnd(40, "-") + "\r\n").join("");
      const parsed = new Promise<void>((done) => screen.write(lines, done));
      const buffer = screen.terminal.buffer.normal;
      expect(buffer.getLine(0)?.translateToString(true)).toBe("line 1 ".padEnd(40, "-"));
      if (moment !== "before the output") open();
      gate.release();
      await parsed;
      expect(clears).toBe(0);
      expect(buffer.getLine(0)?.translateToString(true)).toBe("line 1 ".padEnd(40, "-"));
      expect(buffer.getLine(299)?.translateToString(true)).toBe("line 300 ".padEnd(40, "-"));
      screen.dispose();
    },
  );
});
