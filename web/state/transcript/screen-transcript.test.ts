import { afterEach, describe, expect, it, vi } from "vitest";
import { handleExit, handleOutput, REFUSED_CONTEXT_NOTICE, sendCommand } from "./output-pipeline";
import { MARK, openScreenSession, prompt, type ScreenSession } from "./screen-session.fixture";
import { messageText } from "../tabs/tab-records";
import { styledStretches } from "./transcript-row";
import { attachTerminalsTo } from "../attachments/attachments";
import { drainQueue, enqueuePrompt } from "../tabs/prompt-queue";
import { checkInput, takesInputNow } from "../terminal/input-watch";

let session: ScreenSession;

afterEach(() => session?.dispose());

function lines(count: number, make: (index: number) => string): string {
  return Array.from({ length: count }, (_, index) => make(index + 1)).join("");
}

/** Frames wait until the test runs them; `texts` reads the output messages. */
function holdFrames(held: ScreenSession): { frames: Array<() => void>; texts: () => string[] } {
  const frames: Array<() => void> = [];
  held.manager.scheduler.requestFrame = (callback) => void frames.push(callback);
  return { frames, texts: () => held.outputs().map(messageText) };
}

describe("output read from the emulator's screen", () => {
  // Guards against the frames of a redrawn line piling up in the transcript.
  it.each([
    [
      "a carriage-return progress bar",
      lines(100, (n) => `\r[${"#".repeat(n / 5).padEnd(20, ".")}] ${String(n).padStart(3)}%`) + "\r\ndone\r\n",
      "[####################] 100%\ndone",
    ],
    [
      "a status line redrawn with cursor-up and erase",
      "step 1\r\n" + lines(35, (n) => `\x1b[1A\x1b[2Kstep ${n}\r\n`) + "finished\r\n",
      "step 35\nfinished",
    ],
    [
      "a region redrawn inside synchronized updates",
      "a0\r\nb0\r\nc0\r\n" + lines(40, (n) => `\x1b[?2026h\x1b[3A\x1b[2Ka${n}\r\n\x1b[2Kb${n}\r\n\x1b[2Kc${n}\r\n\x1b[?2026l`),
      "a40\nb40\nc40",
    ],
    ["a screen cleared by the program", "old\r\n\x1b[H\x1b[2Jnew\r\n", "new"],
  ])("shows %s in its final state, each line once", async (_name, output, expected) => {
    session = await openScreenSession();
    await session.run("work", output);
    expect(session.outputs().map(messageText)).toEqual([expected]);
  });

  it("keeps every line of output longer than the screen and its scrollback, in order", async () => {
    session = await openScreenSession({ columns: 40, rows: 10 });
    const count = 3000;
    await session.run("seq 1 3000", lines(count, (n) => `${n}\r\n`));
    const [output] = session.outputs();
    expect(messageText(output!).split("\n")).toEqual(Array.from({ length: count }, (_, index) => String(index + 1)));
    expect(output!.isComplete).toBe(true);
  }, 30_000);

  // Guards against losing the menu an agent draws under the input box it parks its cursor in.
  it("shows the rows a running program drew below its cursor", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "agent");
    await session.feed(
      "agent\r\n" + MARK.outputStart + "Do you trust this folder?\r\n> \r\n❯ 1. Yes\r\n  2. No\r\nEnter to confirm" + "\x1b[3A\r\x1b[2C",
    );
    expect(session.outputs().map(messageText)).toEqual([
      "Do you trust this folder?\n>\n❯ 1. Yes\n  2. No\nEnter to confirm",
    ]);
  });

  it("keeps output lines that end as prompts do", async () => {
    session = await openScreenSession();
    await session.run("cat notes.md", "## Heading #\r\nC# \r\n100%\r\nroot$\r\n");
    expect(messageText(session.outputs()[0]!)).toBe("## Heading #\nC#\n100%\nroot$");
  });

  it("renders colours and attributes with the output renderer's styles and escapes every character", async () => {
    session = await openScreenSession();
    await session.run(
      "show",
      "\x1b[31mred\x1b[0m \x1b[1;38;5;208mbold\x1b[0m \x1b[38;2;1;2;3mrgb\x1b[0m \x1b[7minv\x1b[0m <b>&amp;\r\n",
    );
    const [output] = session.outputs();
    expect(messageText(output!)).toBe("red bold rgb inv <b>&amp;");
    const stretches = styledStretches(output!.rows![0]!).map(([start, end, style]) => [messageText(output!).slice(start, end), style]);
    expect(stretches).toEqual([
      ["red", "color:#cc0000"],
      [" ", ""],
      ["bold", "color:#ff8700;font-weight:bold"],
      [" ", ""],
      ["rgb", "color:#010203"],
      [" ", ""],
      ["inv", "color:var(--bg);background:var(--text-primary)"],
      [" <b>&amp;", ""],
    ]);
  });

  it("leaves a full-screen program's paints out and notes the program when it leaves", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "vim notes.txt");
    await session.feed("vim notes.txt\r\n" + MARK.outputStart + "\x1b[?1049h\x1b[H\x1b[2J~\r\n~\r\n-- INSERT --");
    expect(session.tab.fullScreen).toBe(true);
    await session.feed("\x1b[?1049l" + prompt(0));
    expect(session.tab.fullScreen).toBe(false);
    expect(session.outputs()).toEqual([]);
    expect(messageText(session.tab.messages.at(-1)!)).toBe("Back from vim");
  });
});

describe("command boundaries from the shell's marks", () => {
  it("records the typed command alone and cuts the prompt and echo by the marks", async () => {
    session = await openScreenSession();
    await session.run("echo hi", "hi\r\n");
    const kinds = session.tab.messages.map((message) => [message.kind, messageText(message)]);
    expect(kinds.slice(1)).toEqual([
      ["command", "echo hi"],
      ["output", "hi"],
    ]);
  });

  it("turns the tab idle at the end mark and sends the next queued prompt then", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "sleep 3");
    await session.feed("sleep 3\r\n" + MARK.outputStart);
    expect(session.tab.state).toBe("working");
    enqueuePrompt(session.tabSession, "echo next");
    await session.feed(prompt(0));
    expect(session.tab.queue).toEqual([]);
    await vi.waitFor(() => expect(session.written.at(-1)).toBe("echo next\n"));
    expect(session.tab.state).toBe("working");
  });

  it.each([
    [1, undefined, "exit 1 on the output"],
    [0, undefined, "nothing for success"],
  ])("shows exit status %s: %s", async (status, _unused, _name) => {
    session = await openScreenSession();
    await session.run("false", "", status);
    const outputs = session.outputs();
    if (status === 0) expect(outputs).toEqual([]);
    else expect(outputs.map((message) => message.exitStatus)).toEqual([status]);
  });

  it("shows a shell's last output, complete, before the note of its exit", async () => {
    session = await openScreenSession();
    const { tab, tabSession } = session;
    await sendCommand(tabSession, "echo last-words; exit 3");
    // The exit arrives while the emulator has not parsed the last chunk yet.
    handleOutput(tabSession, "echo last-words; exit 3\r\n" + MARK.outputStart + "last-words\r\nlogout\r\n");
    handleExit(tabSession, 3);
    await session.feed("");
    const kinds = tab.messages.slice(1).map((message) => [message.kind, messageText(message)]);
    expect(kinds).toEqual([
      ["command", "echo last-words; exit 3"],
      ["output", "last-words\nlogout"],
      ["system", "Process exited with code 3"],
    ]);
    expect(session.outputs()[0]!.isComplete).toBe(true);
  });

  // Guards the answer to a command waiting for a frame after a quiet moment, and a flood being
  // rendered once per parsed chunk instead of once per frame.
  it("shows a running command's first output at once after a quiet moment, and later output once per frame", async () => {
    session = await openScreenSession();
    const { frames, texts } = holdFrames(session);
    await sendCommand(session.tabSession, "build");
    await session.feed("build\r\n" + MARK.outputStart + "step 1\r\n");
    expect(texts()).toEqual(["step 1"]);
    expect(frames).toHaveLength(0);
    await session.feed("step 2\r\n");
    await session.feed("step 3\r\n");
    expect(texts()).toEqual(["step 1"]);
    expect(frames).toHaveLength(1);
    frames.shift()!();
    expect(texts()).toEqual(["step 1\nstep 2\nstep 3"]);
    session.clock.now += 1000;
    await session.feed("step 4\r\n");
    expect(texts()).toEqual(["step 1\nstep 2\nstep 3\nstep 4"]);
  });

  it("redraws a flood the emulator is behind on only every quarter second, and shows all of it at the end", async () => {
    session = await openScreenSession();
    const { frames, texts } = holdFrames(session);
    await sendCommand(session.tabSession, "flood");
    await session.feed("flood\r\n" + MARK.outputStart + "line 1\r\n");
    expect(texts()).toEqual(["line 1"]);
    let behind = true;
    Object.defineProperty(session.tabSession.terminal.screen, "catchingUp", { get: () => behind });
    session.clock.now += 100;
    await session.feed("line 2\r\n");
    frames.shift()!();
    expect(texts()).toEqual(["line 1"]);
    expect(session.manager.flood.active).toBe(true);
    session.clock.now += 200;
    await session.feed("line 3\r\n");
    frames.shift()!();
    expect(texts()).toEqual(["line 1\nline 2\nline 3"]);
    behind = false;
    await session.feed("line 4\r\n" + prompt(0));
    expect(texts()).toEqual(["line 1\nline 2\nline 3\nline 4"]);
  });

  it("redraws output it keeps up with only every quarter second once it comes faster than anyone reads", async () => {
    session = await openScreenSession();
    const { frames, texts } = holdFrames(session);
    const { scheduler } = session.manager;
    const later: Array<{ redraw: () => void; delay: number }> = [];
    const setTimer = scheduler.setTimeout;
    // A flood's redraw waits for the test; the manager's other, shorter timers run as they are.
    scheduler.setTimeout = (callback, delay) =>
      delay > 100 && delay < 250 ? (later.push({ redraw: callback, delay }), 0) : setTimer(callback, delay);
    await sendCommand(session.tabSession, "seq");
    await session.feed("seq\r\n" + MARK.outputStart + "1\r\n");
    expect(texts()).toEqual(["1"]);
    session.clock.now += 100;
    // Far more than a frame's worth, and all of it taken in at once.
    await session.feed(lines(5000, (n) => `${n + 1}\r\n`));
    expect(session.tabSession.terminal.screen.catchingUp).toBe(false);
    expect(texts()).toEqual(["1"]);
    frames.shift()!();
    expect(texts()).toEqual(["1"]);
    expect(session.manager.flood.active).toBe(true);
    // Its redraw comes a quarter second after the last one, at the next frame then.
    expect(later.map((timer) => timer.delay)).toEqual([150]);
    session.clock.now += 150;
    later.shift()!.redraw();
    frames.shift()!();
    expect(texts()[0]!.split("\n").at(-1)).toBe("5001");
    // The command ends while another redraw is due.
    session.clock.now += 10;
    await session.feed(lines(5000, (n) => `${n + 5001}\r\n`));
    frames.shift()!();
    expect(later.map((timer) => timer.delay)).toEqual([240]);
    await session.feed("end\r\n" + prompt(0));
    expect(texts()[0]!.split("\n").at(-1)).toBe("end");
    // The next command's answer does not wait for a flood's redraw.
    await sendCommand(session.tabSession, "echo x");
    session.clock.now += 1000;
    await session.feed("echo x\r\n" + MARK.outputStart + "x\r\n");
    expect(texts().at(-1)).toBe("x");
  });

  it("shows how long a command that ran over a second took", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "sleep 2");
    await session.feed("sleep 2\r\n" + MARK.outputStart);
    session.clock.now += 2500;
    await session.feed(prompt(0));
    expect(session.outputs().map((message) => message.durationMs)).toEqual([2500]);
  });

  it("records a command typed into the live terminal from the text after the input mark", async () => {
    session = await openScreenSession();
    session.tabSession.awaitingFirstCommand = false;
    await session.feed("ls -la\r\n" + MARK.outputStart + "total 0\r\n" + prompt(0));
    const texts = session.tab.messages.slice(1).map(messageText);
    expect(texts).toEqual(["ls -la", "total 0"]);
  });

  it("follows the working directory even when its report is split across chunks", async () => {
    session = await openScreenSession();
    await session.feed("\x1b]7;file://host/home/user/my%20pro");
    await session.feed("ject\x07");
    expect(session.tab.cwd).toBe("~/my project");
  });

  it("acknowledges each chunk's bytes once the emulator has taken it in", async () => {
    session = await openScreenSession();
    await session.feed("abc", 3);
    await session.feed("é", 2);
    expect(session.acked).toBe(5);
  });

  it("writes the emulator's answers to a program's queries back to the terminal", async () => {
    session = await openScreenSession();
    await session.feed("\x1b[6n");
    expect(session.written).toContain("\x1b[1;14R");
  });
});

describe("safe sends", () => {
  /** A marked shell running a program that reads the terminal, in raw mode as agents do. */
  async function programInFront(output: string): Promise<void> {
    await sendCommand(session.tabSession, "agent");
    await session.feed("agent\r\n" + MARK.outputStart + output);
    session.bridge.terminalInputs.set(session.tab.ptyId, { reading: true, echo: false, canonical: false });
    await checkInput(session.tabSession, session.tabSession.terminal);
    expect(takesInputNow(session.tabSession)).toBe(true);
  }

  // Guards against agents that tell pastes by their speed taking an Enter that came with the
  // text as a new line in their input box, so that nothing is ever submitted.
  it.each([
    ["one line, no bracketed paste", "", "run the tests", ["run the tests", "\r"]],
    ["several lines, no bracketed paste", "", "line one\nline two", ["line one\nline two", "\r"]],
    ["one line, bracketed paste", "\x1b[?2004h", "run the tests", ["run the tests", "\r"]],
    ["one line with a control character, bracketed paste", "\x1b[?2004h", "ls\x15rm x", ["\x1b[200~ls\x15rm x\x1b[201~", "\r"]],
    ["several lines, bracketed paste", "\x1b[?2004h", "line one\nline two", ["\x1b[200~line one\nline two\x1b[201~", "\r"]],
  ])("types %s to a program, then its Enter in a write of its own", async (_name, modes, text, writes) => {
    session = await openScreenSession();
    await programInFront(modes + "> ");
    const before = session.written.length;
    await sendCommand(session.tabSession, text);
    expect(session.written.slice(before)).toEqual(writes);
  });

  it("writes the shell's own command line and its line feed at once", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "echo one");
    expect(session.written.at(-1)).toBe("echo one\n");
  });

  // Guards against a second send typed into the pause before the first one's Enter.
  it("keeps two sends to a program apart, each text with its own Enter", async () => {
    session = await openScreenSession();
    await programInFront("> ");
    const before = session.written.length;
    await Promise.all([
      sendCommand(session.tabSession, "first"),
      sendCommand(session.tabSession, "second"),
    ]);
    expect(session.written.slice(before)).toEqual(["first", "\r", "second", "\r"]);
  });

  it("refuses to send attachments to a bare shell prompt and keeps them", async () => {
    session = await openScreenSession();
    attachTerminalsTo(session.tabSession, []);
    session.tab.attachments.push({
      kind: "file",
      id: "f1",
      path: "/tmp/a.txt",
      name: "a.txt",
      extension: "txt",
      sizeLabel: "1 B",
      iconEmoji: "📄",
      expanded: false,
    });
    const writes = session.written.length;
    await sendCommand(session.tabSession, "explain");
    expect(session.tab.composerNotice).toBe(REFUSED_CONTEXT_NOTICE);
    expect(REFUSED_CONTEXT_NOTICE).toContain("a shell would run the context as commands");
    expect(session.tab.attachments).toHaveLength(1);
    expect(session.written.length).toBe(writes);
  });

  it("never writes a queued prompt while the tab waits for a permission answer", async () => {
    session = await openScreenSession();
    session.tab.state = "waitingForPermission";
    enqueuePrompt(session.tabSession, "later");
    drainQueue(session.tabSession);
    expect(session.tab.queue.map((entry) => entry.text)).toEqual(["later"]);
  });
});

describe("malformed or misplaced marks", () => {
  // Each row is output a program could print; none may break the transcript, inject markup or
  // move the tab out of the state it holds.
  it.each([
    ["a mark without fields", "\x1b]133;\x07"],
    ["an unknown mark", "\x1b]133;Z;1\x07"],
    ["an end with a status that is not a number", "\x1b]133;D;abc\x07"],
    ["an end without a status", "\x1b]133;D\x07"],
    ["a huge payload", "\x1b]133;D;" + "9".repeat(100_000) + "\x07"],
    ["bytes that are not UTF-8 text", "\x1b]133;\udcff\ufffdA\x07"],
    ["a working directory with bad percent-encoding", "\x1b]7;file://host/%E0%A4%A\x07"],
    ["a working directory holding control characters", "\x1b]7;file://host/tmp/%1b%5b31m\x07"],
    ["markup inside a mark", "\x1b]133;<script>alert(1)</script>\x07"],
    ["a prompt mark printed by the running program", MARK.promptStart + "fake$ " + MARK.inputStart],
    ["an output mark printed by the running program", MARK.outputStart],
  ])("%s leaves a running command running and its output intact", async (_name, bytes) => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "prog");
    await session.feed("prog\r\nbefore\r\n" + MARK.outputStart.replace("C", "C") + "");
    await session.feed(bytes + "after <i>\r\n");
    expect(session.tab.state).toBe("working");
    expect(session.tab.cwd).toBe("~");
    await session.feed(prompt(0));
    const [output] = session.outputs();
    expect(output!.rows!.flatMap((row) => row.runs ?? []).every((run) => !/[<>"]/.test(run.style))).toBe(true);
    expect(messageText(output!)).toContain("after <i>");
    expect(session.tab.state).toBe("idle");
  });

  it("ignores an end mark that follows no output mark", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "prog");
    await session.feed("prog\r\n" + MARK.end(0));
    expect(session.tab.state).toBe("working");
  });
});
