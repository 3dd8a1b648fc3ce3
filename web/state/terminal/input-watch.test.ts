import { afterEach, describe, expect, it, vi } from "vitest";
import type { TerminalInput } from "../../platform/commands";
import { HIDDEN_ANSWER_NOTE, sendCommand } from "../transcript/output-pipeline";
import { MARK, openScreenSession, prompt, type ScreenSession } from "../transcript/screen-session.fixture";
import { messageText } from "../tabs/tab-records";
import { enqueuePrompt, sendQueuedPrompt } from "../tabs/prompt-queue";
import { checkInput, inputTarget, takesInputNow } from "./input-watch";

let session: ScreenSession;

afterEach(() => session?.dispose());

const READS_LINE: TerminalInput = { reading: true, echo: true, canonical: true };
const READS_SECRET: TerminalInput = { reading: true, echo: false, canonical: true };
const READS_KEYS: TerminalInput = { reading: true, echo: false, canonical: false };
const BUSY: TerminalInput = { reading: false, echo: true, canonical: true };

/** Starts a command from the composer; the terminal then reads as `input` says. */
async function running(command: string, output: string, input: TerminalInput): Promise<void> {
  await sendCommand(session.tabSession, command);
  await session.feed(command + "\r\n" + MARK.outputStart + output);
  await answers(input);
}

/** The terminal now reads as `input` says, and the tab has asked it. */
async function answers(input: TerminalInput): Promise<void> {
  session.bridge.terminalInputs.set(session.tab.ptyId, input);
  await checkInput(session.tabSession, session.tabSession.terminal);
}

function inFront(program: string): void {
  session.bridge.answer("get_foreground_process", () => ({ pid: 7, name: program, command_line: program, reading_terminal: true }));
}

function texts(kind: string): string[] {
  return session.tab.messages.filter((message) => message.kind === kind).map(messageText);
}

describe("where a busy tab's send goes", () => {
  // Guards an answer to `read` that was queued and later ran as a command of its own.
  it.each([
    ["the shell's own read", "read -t 5 -p 'Your name: ' a", "Your name: ", READS_LINE, "bash"],
    ["a REPL at its prompt", "python3", ">>> ", READS_KEYS, "python3"],
  ])("sends to %s at once and says so", async (_name, command, output, input, program) => {
    session = await openScreenSession();
    session.tab.shellName = "bash";
    if (program !== "bash") inFront(program);
    await running(command, output, input);
    expect(inputTarget(session.tabSession)).toEqual({ kind: "program", name: program, secret: false });
    await sendCommand(session.tabSession, "touch SHOULD_NOT_EXIST");
    expect(session.tab.queue).toEqual([]);
    expect(session.written.join("")).toContain("touch SHOULD_NOT_EXIST");
  });

  // Guards a quiet command taken to be waiting: the text landed inside its output.
  it("queues while the program is busy, however long it has been quiet", async () => {
    session = await openScreenSession();
    await running("sleep 60", "", BUSY);
    session.clock.now += 60_000;
    expect(takesInputNow(session.tabSession)).toBe(false);
    expect(inputTarget(session.tabSession)).toEqual({ kind: "queue" });
  });

  it("drops an answer that newer output has overtaken", async () => {
    session = await openScreenSession();
    await running("ask", "Name: ", BUSY);
    session.bridge.terminalInputs.set(session.tab.ptyId, READS_LINE);
    const asked = checkInput(session.tabSession, session.tabSession.terminal);
    await session.feed("more output\r\n");
    await asked;
    expect(takesInputNow(session.tabSession)).toBe(false);
  });
});

describe("an answer read with the echo off", () => {
  // Guards a password shown in the transcript as a command bubble.
  it("is written to the terminal and kept nowhere in the tab", async () => {
    session = await openScreenSession();
    await running("read -s -p 'Password: ' pw", "Password: ", READS_SECRET);
    expect(inputTarget(session.tabSession)).toMatchObject({ kind: "program", secret: true });
    await sendCommand(session.tabSession, "hunter2 ");
    expect(session.written.join("")).toContain("hunter2 ");
    expect(texts("system")).toContain(HIDDEN_ANSWER_NOTE);
    expect(JSON.stringify(session.tab)).not.toContain("hunter2");
  });

  it("is no longer taken for a secret once the program reads with its echo on", async () => {
    session = await openScreenSession();
    await running("login", "Password: ", READS_SECRET);
    await session.feed("\r\nUser: ");
    await answers(READS_LINE);
    await sendCommand(session.tabSession, "alice");
    expect(texts("command")).toContain("alice");
  });
});

describe("a line the shell does not start", () => {
  // Guards a tab stuck at the continuation prompt: the next line queued for ever, Stop ignored.
  it("takes the rest of the line, and frees the tab when the shell is back at its prompt", async () => {
    session = await openScreenSession();
    session.tab.shellName = "bash";
    await sendCommand(session.tabSession, 'echo "unclosed');
    await session.feed('echo "unclosed\r\n> ');
    await answers(READS_KEYS);
    expect(session.tab.state).toBe("working");
    expect(inputTarget(session.tabSession)).toEqual({ kind: "program", name: "bash", secret: false });
    await sendCommand(session.tabSession, "still open");
    expect(session.written.at(-1)).toBe("still open\n");

    // Ctrl+C: the shell drops the line and draws its prompt again.
    await session.feed("^C\r\n" + prompt(130));
    expect(session.tab.state).toBe("idle");
    expect(takesInputNow(session.tabSession)).toBe(false);
  });

  it("is not taken to be dropped by the prompt it was sent at", async () => {
    session = await openScreenSession();
    await sendCommand(session.tabSession, "sleep 3");
    await session.feed("sleep 3\r\n" + MARK.outputStart);
    enqueuePrompt(session.tabSession, "echo next");
    // The queued line is written as the shell ends the first command, before it draws its
    // next prompt, which may come in a chunk of its own.
    await session.feed(MARK.end(0));
    await vi.waitFor(() => expect(session.written.at(-1)).toBe("echo next\n"));
    await session.feed(prompt());
    expect(session.tab.state).toBe("working");
    await session.feed("echo next\r\n" + MARK.outputStart + "next\r\n" + prompt(0));
    expect(texts("command")).toEqual(["sleep 3", "echo next"]);
  });
});

describe("a prompt queued for an interactive program", () => {
  async function queuedForPython(): Promise<void> {
    inFront("python3");
    await running("python3", ">>> ", READS_KEYS);
    await session.feed("import time; time.sleep(30)\r\n");
    await answers(BUSY);
    enqueuePrompt(session.tabSession, "print('for python')");
  }

  // Guards text typed for a program that ended first running as a shell command.
  it("is held, not given to the shell, once that program has ended", async () => {
    session = await openScreenSession();
    await queuedForPython();
    const writes = session.written.length;
    await session.feed(prompt(0));
    expect(session.tab.state).toBe("idle");
    expect(session.tab.queue).toMatchObject([{ text: "print('for python')", held: "Not sent: python3 has ended" }]);
    expect(session.written.slice(writes)).toEqual([]);

    sendQueuedPrompt(session.tabSession, session.tab.queue[0]!.id);
    await vi.waitFor(() => expect(session.written.at(-1)).toBe("print('for python')\n"));
    expect(session.tab.queue).toEqual([]);
  });

  it("goes to a command that never read the terminal once the shell is back", async () => {
    session = await openScreenSession();
    await running("sleep 3", "", BUSY);
    enqueuePrompt(session.tabSession, "echo after");
    await session.feed(prompt(0));
    await vi.waitFor(() => expect(session.written.at(-1)).toBe("echo after\n"));
  });
});
