import { describe, expect, it } from "vitest";
import { TerminalScreen, type InputGate } from "./terminal-screen";

function quietScreen(gate?: InputGate): TerminalScreen {
  const listener = { reply: () => {}, mark: () => {}, workingDirectory: () => {}, alternateScreen: () => {} };
  return new TerminalScreen(listener, { inputFirst: gate });
}

/** A gate held until the test lets it go. */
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

const numbered = (from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, index) => `${from + index}\r\n`).join("");
/** The transcript's rows so far; a run of short plain lines comes as one entry of rows. */
const takenLines = (screen: TerminalScreen) =>
  [...screen.takeFinalLines(), ...screen.liveLines()].flatMap((line) => line.text.split("\n")).filter((text) => text !== "");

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
    // A quick enough parse ends within the call; either way the screen is behind until the callback.
    expect(screen.catchingUp).toBe(callbacks === 0);
    await parsed;
    expect(callbacks).toBe(1);
    expect(screen.catchingUp).toBe(false);
    const lines = takenLines(screen);
    expect(lines).toEqual(Array.from({ length: count }, (_, index) => String(index + 1)));
    screen.dispose();
  });

  it("holds output it is behind on while the user's input goes first, but never a quiet moment's first chunk", async () => {
    const gate = heldGate();
    const screen = quietScreen(gate);
    screen.startCapture();
    const parsed: string[] = [];
    screen.write("answer\r\n", () => parsed.push("answer"));
    expect(parsed).toEqual(["answer"]);

    // A flood's first slice goes at once; the rest, and what comes behind it, wait for the input.
    const flood = numbered(1, 40_000);
    screen.write(flood, () => parsed.push("flood"));
    screen.write("after\r\n", () => parsed.push("after"));
    await new Promise((resume) => setTimeout(resume, 50));
    expect(parsed).toEqual(["answer"]);
    expect(screen.catchingUp).toBe(true);

    const done = new Promise<void>((resume) => screen.write("", resume));
    gate.release();
    await done;
    expect(parsed).toEqual(["answer", "flood", "after"]);
    expect(takenLines(screen)).toEqual(["answer", ...numbered(1, 40_000).split("\r\n").slice(0, -1), "after"]);
    screen.dispose();
  });
});
