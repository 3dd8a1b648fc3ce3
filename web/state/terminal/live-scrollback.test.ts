// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { TerminalScreen } from "./terminal-screen";

describe("a live terminal's scrollback", () => {
  // Guards a skip that cleared the emulator while it was open as a live terminal, wiping the
  // lines the user could scroll back to there.
  it("keeps every line of a long plain run once a view has opened the emulator", async () => {
    const listener = { reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: () => {} };
    const screen = new TerminalScreen(listener);
    // jsdom has no media queries, which the emulator asks for its pixel ratio.
    vi.stubGlobal("matchMedia", () => ({ matches: false, addListener() {}, removeListener() {}, addEventListener() {}, removeEventListener() {} }));
    const host = document.createElement("div");
    document.body.appendChild(host);
    screen.terminal.open(host);
    // Enough plain text to be worth a skip, and fewer lines than the emulator keeps.
    const lines = Array.from({ length: 300 }, (_, index) => `line ${index + 1} `.padEnd(40, "-") + "\r\n").join("");
    await new Promise<void>((parsed) => screen.write(lines, parsed));
    const buffer = screen.terminal.buffer.normal;
    expect(buffer.getLine(0)?.translateToString(true)).toBe("line 1 ".padEnd(40, "-"));
    screen.dispose();
    host.remove();
    vi.unstubAllGlobals();
  });
});
