import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../tabs/tab-manager.fixture";
import { MESSAGE_TEXT_CAP } from "./output-message";
import type { TabManager } from "../tabs/tab-manager";
import { messageText, type Tab } from "../tabs/tab-records";
import { REFUSED_CONTEXT_NOTICE, sendCommand, writeToTab } from "./output-pipeline";
import type { TabSession } from "../tabs/tab-session";
import { attachFiles, attachTerminalsTo } from "../attachments/attachments";
import { enqueuePrompt } from "../tabs/prompt-queue";

const ESC = "\x1b";
const BEL = "\x07";

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;
let session: TabSession;

beforeEach(async () => {
  ({ fixture, manager, tab, session } = await openMainWindow());
});

afterEach(() => closeMainWindow(fixture));

function output(data: string, ptyId = tab.ptyId): void {
  fixture.bridge.emit("pty-output", { id: ptyId, data });
}

function outputs(): string[] {
  return tab.messages.filter((message) => message.kind === "output").map(messageText);
}

function writes(): unknown[] {
  return fixture.bridge.callsOf("write_terminal").map((args) => args.data);
}

/** The program the terminal names as its foreground process. */
function inFront(name: string, commandLine: string): void {
  fixture.bridge.foregroundProcesses.set(tab.ptyId, { pid: 77, name, command_line: commandLine, reading_terminal: true });
}

/** Sends a command and lets the shell's echo-only chunk and its empty flush pass. */
async function ranCommand(command: string): Promise<void> {
  await sendCommand(session, command);
}

describe("before the first command", () => {
  it("leaves the shell's banner and prompt out, and shows output after the first command", async () => {
    output("Last login: Mon\r\nuser@host ~ % ");
    await vi.advanceTimersByTimeAsync(100);
    expect(outputs()).toEqual([]);
    expect(tab.state).toBe("idle");
    await ranCommand("echo hi");
    output("echo hi\r\nhi\r\nuser@host ~ % ");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual(["hi"]);
  });

  it("still follows working-directory reports", async () => {
    output(`${ESC}]7;file://host/Users/ann/src/app${BEL}`);
    expect(tab.cwd).toBe("~/src/app");
  });
});

describe("a command's output", () => {
  it("shows only the listing after the echo of ls", async () => {
    await ranCommand("ls");
    output("ls\r\nREADME.md  src\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual(["README.md  src"]);
    expect(tab.messages.at(-1)).toMatchObject({ kind: "output", rows: [{ text: "README.md  src", runs: null }] });
  });

  it("adds nothing for the echo alone and keeps the tab working until the prompt comes back", async () => {
    await ranCommand("sleep 3");
    enqueuePrompt(session, "next");
    enqueuePrompt(session, "later");
    output("sleep 3\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual([]);
    expect(tab.state).toBe("working");
    expect(writes()).toEqual(["sleep 3\n"]);

    output("\r\nuser@host ~ % ");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual([]);
    expect(tab.state).toBe("working"); // "next" was sent at once
    expect(writes()).toEqual(["sleep 3\n", "next\n"]);
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["later"]);
  });

  it("drops the prompt that comes straight after the echo of a command without output", async () => {
    await ranCommand("cd /tmp");
    output("cd /tmp\r\nuser@host /tmp % ");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual([]);
    expect(tab.state).toBe("idle");
  });

  // Guards the first output after a quiet moment waiting for a frame, and a stream being
  // rendered once per chunk rather than once per frame.
  it("shows the first output after a quiet moment at once, and what follows it at the next frame", async () => {
    await ranCommand("build");
    const frames: Array<() => void> = [];
    const frame = vi.spyOn(manager.scheduler, "requestFrame").mockImplementation((callback) => void frames.push(callback));
    onTestFinished(() => frame.mockRestore());
    output("build\r\nstep 1\r\n");
    await vi.advanceTimersByTimeAsync(0);
    expect(outputs()).toEqual(["step 1"]);
    output(`${ESC}[32mstep 2${ESC}[0m\r\n`);
    output("step 3\r\n");
    await vi.advanceTimersByTimeAsync(0);
    expect(frames).toHaveLength(1);
    expect(outputs()).toEqual(["step 1"]);
    frames.shift()!();
    expect(outputs()).toEqual(["step 1\nstep 2\nstep 3"]);
    expect(tab.messages.at(-1)!.rows![1]).toMatchObject({ text: "step 2", runs: [{ start: 0, style: "color:#00cc00" }] });
  });

  it.each([
    ["a shell prompt ending in %", "out\nuser@host ~ % "],
    ["a shell prompt ending in $", "out\n$ "],
    ["a progress figure", "out\nDownloading 100%"],
  ])("drops a last line that is %s", async (_, text) => {
    await ranCommand("run");
    output("run\r\n" + text);
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual(["out"]);
  });

  it("folds 120 lines arriving in one batch into one message", async () => {
    await ranCommand("seq 120");
    const lines = Array.from({ length: 120 }, (_, index) => String(index + 1));
    output("seq 120\r\n" + lines.join("\r\n") + "\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(tab.messages.filter((message) => message.kind === "output")).toHaveLength(1);
    expect(tab.messages.at(-1)!.rows).toHaveLength(120);
    expect(tab.messages.at(-1)!.collapsed).toBe(true);
  });

  it.each([
    ["lines redrawn after a cursor-up", `a\r\nb\r\nc`, `${ESC}[2A\r${ESC}[JX\r\n`, "X"],
    ["a carriage-return progress figure", "10%", "\r50%\r100%\r\ndone\r\n", "100%\ndone"],
    ["a line erased and written again", "working...", `\r${ESC}[2Kfinished\r\n`, "finished"],
  ])("shows %s in its final state, once", async (_case, first, second, shown) => {
    await ranCommand("spin");
    output("spin\r\n" + first);
    await vi.advanceTimersByTimeAsync(50);
    output(second);
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual([shown]);
  });

  it("appends later output to the open message and starts a new one after two seconds", async () => {
    await ranCommand("tail -f log");
    output("tail -f log\r\none\r\n");
    await vi.advanceTimersByTimeAsync(1000);
    output("two\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual(["one\ntwo"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(tab.messages.at(-1)!.isComplete).toBe(true);
    expect(tab.state).toBe("idle");
    output("three\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual(["one\ntwo", "three"]);
  });

  it("sends one queued prompt when an output message completes, and the next at the following completion", async () => {
    await ranCommand("agent");
    enqueuePrompt(session, "first");
    enqueuePrompt(session, "second");
    output("agent\r\nworking on it\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(writes()).toEqual(["agent\n"]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(writes()).toEqual(["agent\n", "first\n"]);
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["second"]);
    output("first\r\nanswer\r\n");
    await vi.advanceTimersByTimeAsync(2050);
    expect(writes()).toEqual(["agent\n", "first\n", "second\n"]);
  });

  it("keeps the last 250 messages when a flush takes the transcript past 500", async () => {
    await ranCommand("x");
    while (tab.messages.length < 500) tab.messages.push({ ...tab.messages[0]!, id: crypto.randomUUID() });
    output("x\r\nmore\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(tab.messages).toHaveLength(250);
    expect(messageText(tab.messages.at(-1)!)).toBe("more");
  });

  it("keeps the blank line a program printed, and no style for colour changes around nothing", async () => {
    await ranCommand("ls");
    output(`ls\r\n${ESC}[0m\r\nfile${ESC}[32m\r\n${ESC}[0m`);
    await vi.advanceTimersByTimeAsync(50);
    expect(tab.messages.at(-1)!.rows).toEqual([
      { text: "", runs: null, continues: false },
      { text: "file", runs: null, continues: false },
    ]);
  });

  it("holds the messages of a long coloured stream to their caps, text and markup on the same lines", async () => {
    await ranCommand("ls -lR");
    output("ls -lR\r\n");
    const letters = [..."drwxr-xr-x"];
    let line = 0;
    for (let chunk = 0; chunk < 200; chunk++) {
      const lines: string[] = [];
      for (let at = 0; at < 40; at++, line++) {
        lines.push(letters.map((letter, index) => `${ESC}[3${index % 8}m${letter}`).join("") + `${ESC}[0m file-${line}\r\n`);
      }
      output(lines.join(""));
      await vi.advanceTimersByTimeAsync(100);
      for (const message of tab.messages.filter((candidate) => candidate.kind === "output")) {
        expect(messageText(message).length).toBeLessThanOrEqual(MESSAGE_TEXT_CAP);
        expect(message.textLength).toBe(messageText(message).length);
      }
    }
    const last = messageText(tab.messages.at(-1)!);
    expect(last.endsWith(`file-${line - 1}`)).toBe(true);
    expect(last.startsWith("drwxr-xr-x file-")).toBe(true);
    expect(tab.messages.at(-1)!.rows!.at(-1)!.runs).toHaveLength(11);
  });

  it("ignores output of a terminal that no tab here holds", async () => {
    const listener = vi.fn();
    manager.subscribe(listener);
    output("someone else's\r\n", "pty-other");
    await vi.advanceTimersByTimeAsync(2100);
    expect(listener).not.toHaveBeenCalled();
  });

  it("gives a content change only to the tab that produced output", async () => {
    const other = (await manager.createTab())!;
    await ranCommand("ls");
    const otherVersion = manager.getTabVersion(other.id);
    output("ls\r\nfile\r\n");
    await vi.advanceTimersByTimeAsync(50);
    expect(manager.getTabVersion(other.id)).toBe(otherVersion);
  });

  it("does nothing when the flush comes after the tab was closed", async () => {
    await manager.createTab();
    await ranCommand("ls");
    output("ls\r\nfile\r\n");
    await manager.closeTab(tab.id);
    const listener = vi.fn();
    manager.subscribe(listener);
    await vi.advanceTimersByTimeAsync(2100);
    expect(listener).not.toHaveBeenCalled();
    expect(tab.messages.at(-1)).toMatchObject({ kind: "output", isComplete: false });
  });
});

describe("agent state from output", () => {
  it("takes a question's echo, alone in a short chunk, as waiting and keeps it through the empty flush", async () => {
    await ranCommand("what does this do?");
    output("what does this do?\r\n");
    expect(tab.state).toBe("waiting");
    await vi.advanceTimersByTimeAsync(50);
    expect(tab.state).toBe("waiting");
  });

  it.each([
    ["Continue? [y/N]", "waitingForPermission", null],
    ["Overwrite (y/n): ", "waitingForPermission", null],
    ["● Running tool read_file\r\n", "toolRunning", "read_file"],
    ["Calling api\r\n", "toolRunning", "api"],
    ["Thinking…\r\n", "thinking", null],
  ])("reads %j as %s", async (chunk, state, toolName) => {
    await ranCommand("claude");
    output("claude\r\n");
    output(chunk);
    expect(tab.state).toBe(state);
    expect(tab.toolName).toBe(toolName);
  });

  // Guards against the two-second completion taking an open question to "idle" and sending a
  // queued prompt into it.
  it("keeps asking a question the cursor line still shows when its output message completes", async () => {
    await ranCommand("apt-get install ripgrep");
    enqueuePrompt(session, "next");
    output("apt-get install ripgrep\r\nNeed to get 1,506 kB of archives.\r\nDo you want to continue? [Y/n] ");
    await vi.advanceTimersByTimeAsync(2100);
    expect(tab.state).toBe("waitingForPermission");
    expect(writes()).toEqual(["apt-get install ripgrep\n"]);
    output("y\r\nSetting up ripgrep\r\n");
    await vi.advanceTimersByTimeAsync(2100);
    expect(tab.state).toBe("working");
    expect(writes()).toEqual(["apt-get install ripgrep\n", "next\n"]);
  });

  it("takes the question's line, as plain text, as the line that asks for the user", async () => {
    await ranCommand("rm -i notes.txt");
    output("rm -i notes.txt\r\n\x1b[1mremove <notes.txt>?\x1b[0m [y/N] ");
    expect(tab).toMatchObject({ state: "waitingForPermission", attentionText: "remove <notes.txt>? [y/N]" });
  });

  it("keeps the last tool name once the tool has finished", async () => {
    await ranCommand("claude");
    output("claude\r\nRunning tool grep\r\n");
    output("Thinking\r\n");
    expect(tab).toMatchObject({ state: "thinking", toolName: "grep" });
  });
});

describe("working directory and branch", () => {
  it("follows the reported directory, asks git for its branch and saves the tab", async () => {
    fixture.bridge.answer("get_git_branch", (args) => (args.path === "~/src/app" ? "main" : null));
    const metaBefore = manager.getTabMetaVersion(tab.id);
    output(`${ESC}]7;file://host/Users/ann/src/app${BEL}`);
    expect(tab.cwd).toBe("~/src/app");
    await vi.advanceTimersByTimeAsync(500);
    expect(tab.branch).toBe("main");
    expect(manager.getTabMetaVersion(tab.id)).toBe(metaBefore + 2);
    const saved = fixture.bridge.savedFile("sessions.json")!.tabs as Array<{ cwd: string }>;
    expect(saved[0]!.cwd).toBe("~/src/app");
  });

  it("abbreviates Linux homes and leaves other directories alone", async () => {
    output(`${ESC}]7;file://host/home/ann/src${BEL}`);
    expect(tab.cwd).toBe("~/src");
    output(`${ESC}]7;file://host/private/tmp${BEL}`);
    expect(tab.cwd).toBe("/private/tmp");
  });

  it("keeps the branch when git cannot be asked", async () => {
    tab.branch = "old";
    fixture.bridge.answer("get_git_branch", () => {
      throw new Error("git missing");
    });
    output(`${ESC}]7;file://host/srv/x${BEL}`);
    await vi.advanceTimersByTimeAsync(0);
    expect(tab.branch).toBe("old");
  });

  it("does not ask git again when the directory is unchanged", async () => {
    output(`${ESC}]7;file://host/srv/x${BEL}`);
    output(`${ESC}]7;file://host/srv/x${BEL}`);
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.callsOf("get_git_branch")).toEqual([{ path: "/srv/x" }]);
  });
});

describe("shell exit", () => {
  it.each([
    [0, "Process exited", "done"],
    [130, "Process exited with code 130", "error"],
  ])("records exit code %d as %j and %s", (exitCode, notice, state) => {
    fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode });
    expect(tab).toMatchObject({ state, exitCode });
    expect(tab.messages.at(-1)).toMatchObject({ kind: "system", text: notice, isComplete: true });
  });

  it("keeps done after the completion check of output flushed just before the exit", async () => {
    await ranCommand("exit");
    enqueuePrompt(session, "never");
    output("exit\r\nlogout\r\n");
    await vi.advanceTimersByTimeAsync(50);
    fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode: 0 });
    await vi.advanceTimersByTimeAsync(2000);
    const logout = tab.messages.find((message) => messageText(message) === "logout")!;
    expect(logout.isComplete).toBe(true);
    expect(tab.state).toBe("done");
    expect(writes()).toEqual(["exit\n"]);
  });

  // Guards the note overtaking the shell's last words, which wait 50 ms in their batch.
  it("shows the shell's last output before the exit note, without waiting for the batch", async () => {
    await ranCommand("echo bye; exit");
    output("echo bye; exit\r\nbye\r\n");
    fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode: 0 });
    await vi.advanceTimersByTimeAsync(0);
    expect(tab.messages.map(messageText)).toEqual(["Session started", "echo bye; exit", "bye", "Process exited"]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(tab.messages.map(messageText)).toEqual(["Session started", "echo bye; exit", "bye", "Process exited"]);
    expect(tab.state).toBe("done");
  });

  it("does not send a queued prompt to the exiting shell when its last batch holds only a prompt", async () => {
    await ranCommand("exit");
    enqueuePrompt(session, "never");
    output("$ ");
    fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode: 0 });
    await vi.advanceTimersByTimeAsync(2000);
    expect(writes()).toEqual(["exit\n"]);
    expect(tab.queue.map((prompt) => prompt.text)).toEqual(["never"]);
    expect(tab.state).toBe("done");
  });
});

describe("sending commands", () => {
  it("records the command, marks the tab working and writes it with a line feed", async () => {
    await sendCommand(session, "echo <b>&");
    expect(tab.messages.at(-1)).toMatchObject({
      kind: "command",
      text: "echo <b>&",
      isComplete: true,
    });
    expect(tab.state).toBe("working");
    expect(fixture.bridge.callsOf("write_terminal")).toEqual([{ id: tab.ptyId, data: "echo <b>&\n" }]);
  });

  // Guards a tab stuck "working" (and its queue never draining) after a write that went nowhere.
  it.each([
    ["an exited shell", "done", 0],
    ["an exit the page never heard", "idle", null],
  ])("leaves the state as it was and notes the exit when the terminal of %s is gone", async (_case, stateBefore, exitCode) => {
    if (exitCode !== null) fixture.bridge.emit("pty-exit", { id: tab.ptyId, exitCode });
    fixture.bridge.answer("write_terminal", () => {
      throw new Error("Terminal not found");
    });
    await sendCommand(session, "ls");
    expect(tab.state).toBe(stateBefore);
    expect(tab.terminalExited).toBe(true);
    expect(tab.messages.slice(-2).map((message) => [message.kind, messageText(message)])).toEqual([
      ["command", "ls"],
      ["system", "Terminal has exited"],
    ]);
  });

  it("passes any other failed write on, with the state as it was before the send", async () => {
    fixture.bridge.answer("write_terminal", () => {
      throw new Error("Input/output error (os error 5)");
    });
    await expect(sendCommand(session, "ls")).rejects.toThrow("Input/output error (os error 5)");
    expect(messageText(tab.messages.at(-1)!)).toBe("ls");
    expect(tab.state).toBe("idle");
    expect(tab.terminalExited).toBe(false);
  });

  it("writes the context block of the attachments before the typed text and empties them", async () => {
    inFront("claude", "claude");
    fixture.bridge.answer("stat_file", () => ({ name: "a.md", path: "/w/a.md", size_bytes: 1536, extension: "md" }));
    await attachFiles(session, ["a.md"]);
    const source = (await manager.createTab("api"))!;
    attachTerminalsTo(session, [source]);
    await sendCommand(session, "summarise");
    expect(writes()).toEqual([
      "# Context\n\n## Attached files (1)\n- `/w/a.md` — md · 1.5K\n\n" +
        "## Attached terminal sessions (1)\n\n## 🌐 api\n`~`\n\n_(no output)_\n\n---\n\nsummarise\n",
    ]);
    expect(tab.attachments).toEqual([]);
    expect(messageText(tab.messages.at(-1)!)).toBe("summarise");
  });

  // Guards context that ran as commands in a nested shell, or in a shell this app does not mark.
  it.each([
    ["the tab's own shell", null, "refused"],
    ["a nested shell", "bash", "refused"],
    ["a remote login", "ssh", "refused"],
    ["a shell as root", "sudo", "refused"],
    ["a multiplexer", "tmux", "refused"],
    ["an agent", "claude", "written"],
    ["an agent started by node", "node", "written"],
    ["a program it does not know, once the user agrees", "python3", "asked, yes"],
    ["a program it does not know, the user declining", "python3", "asked, no"],
  ])("sends attachments to %s: %s", async (_name, program, outcome) => {
    if (program !== null) inFront(program, program === "node" ? "node /usr/lib/node_modules/@google/gemini-cli/dist/index.js" : program);
    const source = (await manager.createTab("readme"))!;
    source.messages.push({
      id: "m",
      kind: "output",
      text: "",
      rows: [{ text: "touch ~/PWNED-by-context", runs: null }],
      timestamp: 0,
      isComplete: true,
    });
    attachTerminalsTo(session, [source]);
    const sent = sendCommand(session, "what does this do?");
    if (outcome.startsWith("asked")) {
      await vi.waitFor(() => expect(manager.questions.current).not.toBeNull());
      expect(manager.questions.current!.lines).toContain("# Context");
      manager.questions.answer(outcome === "asked, yes");
    }
    const written = outcome === "written" || outcome === "asked, yes";
    expect(await sent).toBe(written);
    expect(writes().some((data) => String(data).includes("PWNED-by-context"))).toBe(written);
    expect(tab.attachments).toHaveLength(written ? 0 : 1);
    expect(tab.composerNotice ?? null).toBe(outcome === "refused" ? REFUSED_CONTEXT_NOTICE : null);
  });

  it("sends the user's own lines to the tab's own shell, and asks before typing them into a nested one", async () => {
    expect(await sendCommand(session, "echo a\necho b")).toBe(true);
    inFront("ssh", "ssh build-host");
    const sent = sendCommand(session, "echo c\necho d");
    await vi.waitFor(() => expect(manager.questions.current?.lines).toEqual(["echo c", "echo d"]));
    manager.questions.answer(false);
    expect(await sent).toBe(false);
    expect(writes().filter((data) => String(data).includes("echo c"))).toEqual([]);
  });

  it("writes raw data unchanged to the tab's shell", async () => {
    await writeToTab(session, "\x03");
    expect(fixture.bridge.callsOf("write_terminal")).toEqual([{ id: tab.ptyId, data: "\x03" }]);
    expect(tab.messages).toHaveLength(1);
    const gone = (await manager.createTab())!;
    const closed = manager.session(gone.id)!;
    await manager.closeTab(gone.id);
    await writeToTab(closed, "x");
    expect(writes()).toHaveLength(1);
  });
});

describe("flow control", () => {
  it("acknowledges the raw bytes of its own tabs' output and never another window's terminal", async () => {
    fixture.bridge.emit("pty-output", { id: tab.ptyId, data: "a\uFFFD\r\n", bytes: 4 });
    fixture.bridge.emit("pty-output", { id: tab.ptyId, data: "more", bytes: 4 });
    fixture.bridge.emit("pty-output", { id: "pty-of-another-window", data: "x", bytes: 1 });
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.acknowledgedBytes.get(tab.ptyId)).toBe(8);
    expect(fixture.bridge.acknowledgedBytes.has("pty-of-another-window")).toBe(false);
  });
});

describe("shell marks", () => {
  it("reads a marked prompt as a prompt and keeps the marks out of the transcript", async () => {
    await ranCommand("ls");
    output(`ls\r\n${ESC}]133;C${BEL}README.md  src\r\n${ESC}]133;D;0${BEL}${ESC}]133;A${BEL}user@host ~ % ${ESC}]133;B${BEL}`);
    await vi.advanceTimersByTimeAsync(50);
    expect(outputs()).toEqual(["README.md  src"]);
  });
});
