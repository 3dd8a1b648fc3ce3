import { afterEach, describe, expect, it } from "vitest";
import { parseHookSignal } from "./agent-hooks";
import { startReplay, type Replay } from "./agent-replay.fixture";
import { MAX_SIGNAL_TEXT } from "./agent-signals";
import { SCREEN_POLL_MS } from "./agent-state-engine";
import { prompt } from "../transcript/screen-session.fixture";
import { ENTER_WAIT_LIMIT_MS } from "../terminal/terminal-input";
import { enqueuePrompt } from "../tabs/prompt-queue";

let replay: Replay;

afterEach(() => replay?.dispose());

const ESC = "\x1b";
const claudeInput = "──────────\r\n> \r\n──────────\r\n  ? for shortcuts\r\n";
const claudeSpinner = (seconds: number) => `✻ Pondering… (${seconds}s · esc to interrupt)\r\n\r\n` + claudeInput;
const claudeRedraw = (frame: string) => `${ESC}[H${ESC}[2J` + frame;
const permissionMenu = claudeRedraw("Bash command\r\n  ls\r\nDo you want to proceed?\r\n❯ 1. Yes\r\n  2. No\r\n");

async function startClaude(): Promise<Replay> {
  replay = await startReplay({
    agent: "claude",
    description: "",
    program: { name: "claude", commandLine: "claude" },
    columns: 100,
    rows: 30,
    events: [],
  });
  await after(10);
  return replay;
}

const after = (ms: number) => replay.after(ms);

const show = (data: string) => replay.show(data);

/** What `pimlet signal` in the tab's shell makes the native side send. */
function hook(state: string, details: { toolName?: string; message?: string; id?: string } = {}): void {
  replay.bridge.emit("agent-signal", { id: details.id ?? replay.tab.ptyId, state, agent: "claude", ...details });
}

describe("reading a hook's report", () => {
  it.each([
    ["a state with its tool", { id: "t", state: "toolRunning", toolName: "Bash" }, { kind: "state", state: "toolRunning", toolName: "Bash", line: null }],
    ["the end of the session", { id: "t", state: "clear" }, { kind: "clear" }],
    ["an unknown state", { id: "t", state: "sleeping" }, null],
    ["markup in a state", { id: "t", state: "<b>done</b>" }, null],
    ["a message of several lines and control characters", { id: "t", state: "done", message: "one\ntwo\x1b[31m\u202eevil" }, { kind: "state", state: "done", toolName: null, line: "one two [31m evil" }],
    ["a message that is not text", { id: "t", state: "done", message: 7 as unknown as string }, { kind: "state", state: "done", toolName: null, line: null }],
  ])("%s", (_name, payload, expected) => {
    expect(parseHookSignal(payload)).toEqual(expected);
  });

  it("caps a long message as the notification texts are capped", () => {
    const signal = parseHookSignal({ id: "t", state: "done", message: "x".repeat(100_000) });
    expect(signal?.kind === "state" && signal.line?.length).toBe(MAX_SIGNAL_TEXT);
  });
});

describe("state from the agent's hooks first", () => {
  it("follows a whole turn at each hook's call, whatever the screen shows, and marks the tab", async () => {
    await startClaude();
    // A screen the rules read as the agent's idle input.
    await show(claudeRedraw(claudeInput));
    expect(replay.tab.state).toBe("waiting");
    expect(replay.tab.hooked ?? false).toBe(false);
    hook("working");
    expect(replay.tab).toMatchObject({ state: "working", hooked: true });
    hook("toolRunning", { toolName: "Bash" });
    expect(replay.tab).toMatchObject({ state: "toolRunning", toolName: "Bash" });
    // The screen polls on: the idle input it still shows does not undo the hook.
    await after(SCREEN_POLL_MS * 4);
    expect(replay.tab.state).toBe("toolRunning");
    hook("working");
    hook("done", { message: "Listed the folder." });
    expect(replay.tab).toMatchObject({ state: "done", attentionText: "Listed the folder." });
  });

  it("takes a permission question from the hook, and the tool's run once the screen's question is answered", async () => {
    await startClaude();
    await show(claudeRedraw(claudeSpinner(1)));
    hook("toolRunning", { toolName: "Bash" });
    hook("waitingForPermission", { toolName: "Bash", message: "Claude needs your permission to use Bash" });
    // The hook comes before the dialog is drawn: the spinner still showing does not answer it.
    await after(SCREEN_POLL_MS * 2);
    expect(replay.tab).toMatchObject({ state: "waitingForPermission", attentionText: "Claude needs your permission to use Bash" });
    await show(permissionMenu);
    expect(replay.tab.state).toBe("waitingForPermission");
    await show(claudeRedraw(claudeSpinner(3)));
    expect(replay.tab).toMatchObject({ state: "toolRunning", toolName: "Bash" });
  });

  it("lets the screen show a question the agent asks in its own words while its hooks say it works", async () => {
    await startClaude();
    hook("working");
    await show(permissionMenu);
    expect(replay.tab.state).toBe("waitingForPermission");
    await show(claudeRedraw(claudeSpinner(2)));
    expect(replay.tab.state).toBe("working");
  });

  it.each([
    ["the session's end", async () => hook("clear")],
    ["the shell's end mark", async () => show(prompt(0))],
  ])("hands the tab back to the screen rules at %s", async (_name, end) => {
    await startClaude();
    await show(claudeRedraw(claudeSpinner(1)));
    hook("done", { message: "ok" });
    expect(replay.tab).toMatchObject({ state: "done", hooked: true });
    await end();
    await after(SCREEN_POLL_MS);
    expect(replay.tab.hooked).toBe(false);
    expect(replay.tab.state).not.toBe("done");
  });

  it("sends a queued prompt when the hook says the turn is done", async () => {
    await startClaude();
    await show(claudeRedraw(claudeSpinner(1)));
    hook("working");
    enqueuePrompt(replay.session, "and now the tests");
    const written = () => replay.bridge.callsOf("write_terminal").map((args) => args.data);
    const before = written().length;
    await show(claudeRedraw("⏺ Done.\r\n\r\n" + claudeInput));
    // The screen shows the input, but the hooks have not said the turn ended.
    expect(replay.tab.state).toBe("working");
    expect(written().slice(before)).toEqual([]);
    hook("done");
    await after(ENTER_WAIT_LIMIT_MS + 100);
    expect(written().slice(before)).toEqual(["and now the tests", "\r"]);
  });

  it("ignores reports for a terminal of no tab, unknown states, and reports outside a running command", async () => {
    await startClaude();
    await show(claudeRedraw(claudeSpinner(1)));
    hook("done", { id: "pty-of-another-app" });
    hook("<script>", {});
    expect(replay.tab).toMatchObject({ state: "working" });
    expect(replay.tab.hooked ?? false).toBe(false);
    await show(prompt(0));
    hook("waitingForPermission");
    expect(replay.tab.state).toBe("idle");
    expect(replay.tab.hooked ?? false).toBe(false);
  });

  it("stays on the last of a flood of reports, its text shown as text", async () => {
    await startClaude();
    await show(claudeRedraw(claudeSpinner(1)));
    for (let i = 0; i < 10_000; i += 1) hook(i % 2 === 0 ? "toolRunning" : "working", { toolName: `t${i % 7}` });
    hook("done", { message: "<img src=x onerror=alert(1)>" });
    expect(replay.tab.state).toBe("done");
    // Text, never markup: the view escapes it like any other line.
    expect(replay.tab.attentionText).toBe("<img src=x onerror=alert(1)>");
  });
});
