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

  it("takes a chunk larger than a parse slice in whole and in order, with one callback, and is behind until then", async () => {
    const screen = quietScreen();
    screen.startCapture();
    const count = 40_000;
    const chunk = Array.from({ length: count }, (_, index) => `${index + 1}\r\n`).join("");
    expect(chunk.length).toBeGreaterThan(200 * 1024);
    let callbacks = 0;
    const parsed = new Promise<void>((done) =>
      screen.write(chunk, () => {
        callbacks += 1;
        done();
      }),
    );
    expect(screen.catchingUp).toBe(true);
    await parsed;
    expect(callbacks).toBe(1);
    expect(screen.catchingUp).toBe(false);
    const lines = [...screen.takeFinalLines(), ...screen.liveLines()].map((line) => line.text).filter((text) => text !== "");
    expect(lines).toEqual(Array.from({ length: count }, (_, index) => String(index + 1)));
    screen.dispose();
  });
});
