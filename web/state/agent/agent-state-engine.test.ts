import { afterEach, describe, expect, it } from "vitest";
import { startReplay, type AgentSession, type Replay } from "./agent-replay.fixture";
import { MAX_SIGNAL_TEXT } from "./agent-signals";
import { prompt } from "../transcript/screen-session.fixture";
import { ENTER_WAIT_LIMIT_MS } from "../terminal/terminal-input";
import { enqueuePrompt } from "../tabs/prompt-queue";

let replay: Replay;

afterEach(() => replay?.dispose());

function program(name: string, commandLine: string): AgentSession {
  return { agent: "generic", description: "", program: { name, commandLine }, columns: 100, rows: 30, events: [] };
}

async function start(name = "bash", commandLine = "bash ./deploy.sh"): Promise<Replay> {
  replay = await startReplay(program(name, commandLine));
  // The foreground lookup has answered.
  await replay.clock.advanceTo(replay.clock.now() + 10);
  return replay;
}

const after = (ms: number) => replay.after(ms);

const show = (data: string) => replay.show(data);

const ESC = "\x1b";
const claudeInput = "──────────\r\n> \r\n──────────\r\n  ? for shortcuts\r\n";
const claudeSpinner = (seconds: number) => `✻ Pondering… (${seconds}s · esc to interrupt)\r\n\r\n` + claudeInput;
const claudeRedraw = (frame: string) => `${ESC}[H${ESC}[2J` + frame;

describe("output crafted to look like a signal", () => {
  // Each row: what a program (or a file shown with cat) writes, and what it may change at most.
  it.each([
    {
      name: "a notification with markup, fifty times over",
      output: `${ESC}]9;<img src=x onerror=alert(1)><b>urgent</b>${ESC}\\`.repeat(50),
      state: "working",
      bumps: 1,
      attentionText: "<img src=x onerror=alert(1)><b>urgent</b>",
    },
    {
      name: "notifications of every kind and length",
      output: `${ESC}]777;notify;a\x01b;c${ESC}\\${ESC}]9;${"n".repeat(100_000)}\x07${ESC}]9;4;7;x\x07${ESC}]9;\x07`,
      state: "working",
      bumps: 1,
      attentionText: "ab: c",
    },
    {
      name: "a title of 100,000 characters",
      output: `${ESC}]0;${"A".repeat(100_000)}\x07`,
      state: "working",
      bumps: 0,
      attentionText: undefined,
    },
    {
      name: "question lines printed by cat of a file",
      output: "Continue? [y/N]\r\nAre you sure? (yes/no)\r\n[sudo] password for ann: \r\ndone\r\n",
      state: "working",
      bumps: 0,
      attentionText: undefined,
    },
    {
      name: "a bell flood from a tab in the background",
      output: "\x07".repeat(200),
      background: true,
      state: "working",
      bumps: 1,
      attentionText: undefined,
    },
    {
      name: "a bell from the tab the user looks at",
      output: "\x07",
      state: "working",
      bumps: 0,
      attentionText: undefined,
    },
  ])("$name changes at most the state, and asks for the user at most once", async (row) => {
    await start();
    if (row.background) replay.manager.activeTabId = null;
    await show(row.output);
    await after(1000);
    const { tab } = replay;
    expect(tab.state).toBe(row.state);
    expect(tab.attentionSeq ?? 0).toBe(row.bumps);
    expect(tab.attentionText ?? undefined).toBe(row.attentionText);
    expect((tab.title ?? "").length).toBeLessThanOrEqual(MAX_SIGNAL_TEXT);
    expect(tab.attentionText ?? "").not.toMatch(/[\x00-\x1f]/);
  });

  it("asks for the user again only after the state changed", async () => {
    await start();
    await show(`${ESC}]9;first${ESC}\\${ESC}]9;second${ESC}\\`);
    expect(replay.tab.attentionSeq).toBe(1);
    expect(replay.tab.attentionText).toBe("second");
    await show("Do you want to continue? [Y/n] ");
    expect(replay.tab.state).toBe("waitingForPermission");
    await show(`${ESC}]9;third${ESC}\\`);
    // The entry into the question asked for the user already.
    expect(replay.tab.attentionSeq).toBe(1);
    await show("y\r\nworking again\r\n");
    await show(`${ESC}]9;fourth${ESC}\\`);
    expect(replay.tab.state).toBe("working");
    expect(replay.tab.attentionSeq).toBe(2);
  });
});

describe("a plain command's output", () => {
  // Guards a file that says "thinking", printed by cat, marking a plain command as thinking.
  it.each([
    ["thinking", "Thinking about the design: notes\r\n"],
    ["running a tool", "Running tool: grep over the notes\r\n"],
  ])("that reads like an agent %s leaves the command working", async (_name, output) => {
    await start("cat", "cat notes.md");
    await show(output);
    expect(replay.tab.state).toBe("working");
  });
});

describe("signals believed before the screen", () => {
  it("records the title, and a title asking for action outranks a spinner on the screen", async () => {
    await start("node", "node /usr/lib/node_modules/@google/gemini-cli/dist/index.js");
    await show(`${ESC}]2;✋  Action Required (proj)${ESC}\\` + "⠋ Thinking (esc to cancel, 3s)\r\n");
    expect(replay.tab.title).toBe("✋ Action Required (proj)");
    expect(replay.tab.state).toBe("waitingForPermission");
    expect(replay.tab.attentionText).toBe("✋ Action Required (proj)");
  });

  it("takes progress as work over an agent's idle input, and leaves the screen to decide once it ends", async () => {
    await start("claude", "claude");
    await show(claudeRedraw(claudeInput));
    expect(replay.tab.state).toBe("waiting");
    await show(`${ESC}]9;4;3;0${ESC}\\`);
    expect(replay.tab.state).toBe("working");
    await show(`${ESC}]9;4;0;0${ESC}\\`);
    expect(replay.tab.state).toBe("done");
  });

  it("lets a question on the screen outrank progress that says the program works", async () => {
    await start();
    await show(`${ESC}]9;4;1;50${ESC}\\` + "Overwrite build/app? [y/N] ");
    expect(replay.tab.state).toBe("waitingForPermission");
  });
});

describe("a state lasts as long as the screen shows it", () => {
  // Guards against the two-second completion idling a working agent or an open question.
  it.each([
    ["an agent's spinner that stops redrawing", claudeSpinner(3), "working"],
    ["an agent's permission menu", "Do you want to proceed?\r\n❯ 1. Yes\r\n  2. No\r\n", "waitingForPermission"],
  ])("%s holds for a minute", async (_name, frame, state) => {
    await start("claude", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js");
    await show(claudeRedraw(frame));
    for (let second = 0; second < 60; second += 5) {
      await after(5000);
      expect(replay.tab.state).toBe(state);
    }
  });

  it("goes back to idle when the shell's end mark comes", async () => {
    await start("claude", "claude");
    await show(claudeRedraw(claudeSpinner(1)));
    await show(prompt(0));
    expect(replay.tab.state).toBe("idle");
  });
});

describe("the queue of an agent's tab", () => {
  // Guards against a queued prompt answering a permission question.
  it("holds queued prompts through a permission question and sends one when the turn ends, its Enter after it", async () => {
    await start("claude", "claude");
    await show(claudeRedraw(claudeSpinner(1)));
    enqueuePrompt(replay.session, "now add tests");
    enqueuePrompt(replay.session, "then commit");
    await show(claudeRedraw("Do you want to proceed?\r\n❯ 1. Yes\r\n  2. No\r\n"));
    await after(3000);
    expect(replay.tab.state).toBe("waitingForPermission");
    const written = () => replay.bridge.callsOf("write_terminal").map((args) => args.data);
    const before = written().length;
    await show(claudeRedraw(claudeSpinner(4)));
    await show(claudeRedraw("⏺ Done.\r\n\r\n" + claudeInput));
    await after(ENTER_WAIT_LIMIT_MS + 100);
    expect(replay.tab.state).toBe("done");
    expect(written().slice(before)).toEqual(["now add tests", "\r"]);
    expect(replay.tab.queue.map((entry) => entry.text)).toEqual(["then commit"]);
    await after(5000);
    expect(written().slice(before)).toEqual(["now add tests", "\r"]);
  });

  it("writes a queued prompt of several lines as one bracketed paste when the agent turned pastes on", async () => {
    await start("claude", "claude");
    await show(`${ESC}[?2004h` + claudeRedraw(claudeSpinner(1)));
    enqueuePrompt(replay.session, "line one\nline two");
    await show(claudeRedraw("⏺ Done.\r\n\r\n" + claudeInput));
    await after(ENTER_WAIT_LIMIT_MS + 100);
    const written = replay.bridge.callsOf("write_terminal").map((args) => args.data);
    expect(written.slice(-2)).toEqual([`${ESC}[200~line one\nline two${ESC}[201~`, "\r"]);
  });

  it("sets the message line of the state it enters", async () => {
    await start("claude", "claude");
    await show(claudeRedraw(claudeSpinner(1)));
    await show(claudeRedraw("Bash command\r\n  rm -rf build\r\nDo you want to proceed?\r\n❯ 1. Yes\r\n  2. No\r\n"));
    expect(replay.tab).toMatchObject({ state: "waitingForPermission", attentionText: "Do you want to proceed?", toolName: "Bash" });
    await show(claudeRedraw("  ⎿  API Error: Connection error.\r\n\r\n" + claudeInput));
    expect(replay.tab).toMatchObject({ state: "error", attentionText: "⎿ API Error: Connection error." });
  });
});
