import { describe, expect, it } from "vitest";
import { TerminalScreen } from "./terminal-screen";

function quietScreen(): TerminalScreen {
  return new TerminalScreen({ reply: () => {}, mark: () => {}, workingDirectory: () => {}, alternateScreen: () => {} });
}

describe("TerminalScreen.write", () => {
  it("parses a chunk that finds the emulator caught up before write returns", () => {
    const screen = quietScreen();
    const parsed: string[] = [];
    screen.write("x\r\n", () => parsed.push("x"));
    expect(parsed).toEqual(["x"]);
    expect(screen.screenText().lines[0]).toBe("x");
    screen.dispose();
  });

  it("keeps chunks in order when one is written while another is being parsed", async () => {
    const screen = quietScreen();
    const parsed: string[] = [];
    await new Promise<void>((done) => {
      screen.write("first\r\n", () => {
        parsed.push("first");
        screen.write("second\r\n", () => {
          parsed.push("second");
          done();
        });
        parsed.push("after the second write");
      });
    });
    expect(parsed).toEqual(["first", "after the second write", "second"]);
    expect(screen.screenText().lines.slice(0, 2)).toEqual(["first", "second"]);
    screen.dispose();
  });
});
