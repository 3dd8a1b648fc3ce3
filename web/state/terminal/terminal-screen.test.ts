import { describe, expect, it } from "vitest";
import { TerminalScreen, type InputGate } from "./terminal-screen";

function quietScreen(gate?: InputGate): TerminalScreen {
  const listener = { reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: () => {} };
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

describe("TerminalScreen: a program that takes the whole normal screen", () => {
  // Guards the live terminal for programs such as top, which paint the normal screen: without
  // it their paints went into the transcript and the keys typed for them into the composer.
  const write = (screen: TerminalScreen, data: string) => new Promise<void>((done) => screen.write(data, done));
  const TOP_OPENING = "\x1b[?1h\x1b=\x1b[?25l\x1b[H\x1b[2Jtop - 10:00:00 up 1 day, load average: 0.00\r\nTasks: 1 total";

  it.each<[string, string, boolean]>([
    ["top's opening: keys of a screen program, then the screen erased", TOP_OPENING, true],
    ["the keys asked for after the erase, within the same chunk", "\x1b[H\x1b[2J\x1b[?1hframe", true],
    ["a screen erased from home by ED 0 with the keypad asked for", "\x1b=\x1b[H\x1b[Jtitle\x1b[12;1Hstatus", true],
    ["clear", "\x1b[H\x1b[2J\x1b[3J", false],
    ["clear, then lines printed", "\x1b[H\x1b[2J\x1b[3Jfile-a\r\nfile-b\r\n", false],
    ["an agent clearing to redraw its frame, twice", "\x1b[2J\x1b[3J\x1b[Hframe 1\r\n\x1b[2J\x1b[3J\x1b[Hframe 2\r\n", false],
    // Codex's opening: history scrolls in rows 1 to 20, the input box is drawn at fixed rows below.
    ["an agent's input box at fixed rows under a scroll region", "\x1b[H\x1b[2J\x1b[?2026h\x1b[1;20r\x1b[20;1H\r\nhistory\x1b[r\x1b[21;1H\x1b[2K> type here", false],
    ["an erase below the cursor away from home, with the keys", "line\r\n\x1b[?1h\x1b[J", false],
  ])("%s: %s", async (_name, output, takes) => {
    const told: boolean[] = [];
    const screen = new TerminalScreen({ reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: (active) => told.push(active) });
    await write(screen, "$ prompt\r\n");
    screen.startCapture();
    await write(screen, output);
    expect(screen.fullScreenActive).toBe(takes);
    expect(told).toEqual(takes ? [true] : []);
    screen.finishCapture();
    expect(told).toEqual(takes ? [true, false] : []);
    screen.dispose();
  });

  it("does not count a nested shell that asks for the keys at its next prompt after a clear", async () => {
    const told: boolean[] = [];
    const screen = new TerminalScreen({ reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: (active) => told.push(active) });
    screen.startCapture();
    await write(screen, "\x1b[?1l\x1b>\x1b[H\x1b[2J\x1b[3J");
    await write(screen, "nested% \x1b[?1h\x1b=");
    expect(told).toEqual([]);
    screen.dispose();
  });

  it("is not read while no command runs: a shell's own line editor may ask for the keys and clear", async () => {
    const told: boolean[] = [];
    const screen = new TerminalScreen({ reply: () => {}, mark: () => {}, workingDirectory: () => {}, fullScreen: (active) => told.push(active) });
    await write(screen, TOP_OPENING);
    expect(told).toEqual([]);
    screen.dispose();
  });

  it("keeps the command's lines from before the program took the screen, and none of its paints", async () => {
    const screen = quietScreen();
    screen.startCapture();
    await write(screen, numbered(1, 30));
    await write(screen, TOP_OPENING + "\x1b[24;1H\r\n\x1b[H" + "x\r\n".repeat(30));
    const lines = takenLines(screen);
    expect(lines.slice(0, 6)).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect(lines.some((text) => text.includes("load average") || text === "x")).toBe(false);
    screen.dispose();
  });
});
