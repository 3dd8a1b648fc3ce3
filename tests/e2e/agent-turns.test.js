// Whole turns of the coding agents' own releases in a tab, each answered by a scripted stand-in
// for its model service on 127.0.0.1: what the composer sends must reach the agent as a person's
// typing would, and be submitted, whether it is one line, several, queued while the agent works,
// carries an attachment, or answers the agent's question.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { screenOf, shownState } from "./agent-session.js";
import {
  Key,
  addTabs,
  attachTerminal,
  clickOn,
  clickTab,
  count,
  openWorkspace,
  pane,
  typeCommand,
  waitForSelector,
  waitForText,
} from "./ui.js";
import { agentBinary, useAgents } from "./support/agent-install.js";
import { claudeAgent } from "./support/agents/claude.js";
import { codexAgent } from "./support/agents/codex.js";
import { geminiAgent } from "./support/agents/gemini.js";

const AGENTS = [claudeAgent, codexAgent, geminiAgent];
const TURN_LIMIT_MS = 30 * 1000;
const TEST_LIMIT_MS = 6 * 60 * 1000;
const BUSY = new Set(["working", "thinking", "toolRunning"]);

const installFolder = useAgents(AGENTS);

async function waitForScreen(app, agent, text, limitMs = TURN_LIMIT_MS) {
  let screen = "";
  try {
    await waitUntil(async () => (screen = await screenOf(app)).includes(text), `${agent.name} to show ${text}`, limitMs);
  } catch {
    const { state } = await shownState(app);
    const queued = await count(app, `${pane(1)} .queue-card`);
    throw new Error(
      `${agent.name} did not show ${JSON.stringify(text)} (tab ${state}, ${queued} queued); the pane showed:\n${screen.slice(-3000)}`,
    );
  }
}

async function waitForState(app, agent, wanted, what) {
  let shown = null;
  await waitUntil(async () => wanted((shown = (await shownState(app)).state)), `${agent.name}: ${what} (shown ${shown})`, TURN_LIMIT_MS);
}

/** Types into the pane's composer; `lines` after the first follow Shift+Enter, as a user breaks lines. */
async function typePrompt(app, ...lines) {
  const field = await waitForSelector(app, `${pane(1)} .send-input`);
  await field.sendKeys(lines[0]);
  for (const line of lines.slice(1)) {
    await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform();
    await field.sendKeys(line);
  }
  await field.sendKeys(Key.ENTER);
}

for (const agent of AGENTS) {
  test(`${agent.name}: prompts from the composer are submitted and answered, the queue and an approval included`, { timeout: TEST_LIMIT_MS }, async (t) => {
    const service = await agent.startService();
    t.after(() => service.close());
    let projectDir = null;
    const { world, app } = await openWorkspace(t, {
      prepare: (w) => {
        projectDir = join(w.home, "project");
        mkdirSync(projectDir);
        agent.prepare(w.home, { projectDir, serviceUrl: service.url });
      },
    });
    // A second tab whose output the agent is later sent as context.
    await addTabs(app, 2);
    await typeCommand(app, 2, "echo context-marker-7");
    await waitForText(app, `${pane(2)} .msg-output`, "context-marker-7");
    await clickTab(app, 1);

    await typeCommand(app, 1, `cd ${projectDir} && git init -q && ${agent.commandLine(agentBinary(installFolder(), agent.binary), service.url)}`);
    await clickOn(app, `${pane(1)} .pane-terminal-btn`);
    await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
    await waitForScreen(app, agent, agent.readyText, 60 * 1000);

    await t.test("a one-line prompt", async () => {
      await typePrompt(app, "hello there");
      await waitForScreen(app, agent, "ANSWER lines=1 last=hello there context=no");
    });

    await t.test("a prompt of several lines, as one", async () => {
      await typePrompt(app, "line one", "line two", "line three");
      await waitForScreen(app, agent, "ANSWER lines=3 last=line three context=no");
    });

    await t.test("a prompt queued while the agent works, sent when its turn ends", async () => {
      await typePrompt(app, "HOLD 6s then answer");
      // The turn has begun once the service holds its request; before that the prompt may still
      // sit in the agent's input box, and the agent's screen says it waits.
      await waitUntil(
        () => service.requests.some((request) => JSON.stringify(request.body ?? "").includes("HOLD 6s then answer")),
        `${agent.name}: the held request at the service`,
        TURN_LIMIT_MS,
      );
      await waitForState(app, agent, (state) => BUSY.has(state), "busy with the held answer");
      await typePrompt(app, "the queued one");
      await waitUntil(async () => (await count(app, `${pane(1)} .queue-card`)) === 1, "the prompt in the queue", 5000);
      await waitForScreen(app, agent, "last=HOLD 6s then answer");
      await waitForScreen(app, agent, "ANSWER lines=1 last=the queued one context=no");
      assert.equal(await count(app, `${pane(1)} .queue-card`), 0, "the queue is empty again");
    });

    await t.test("a prompt with another tab attached", async () => {
      await attachTerminal(app, 1, "Terminal 2");
      await typePrompt(app, "explain this");
      await waitForScreen(app, agent, "last=explain this context=yes");
      const prompts = service.requests.map((request) => JSON.stringify(request.body ?? ""));
      assert.ok(prompts.some((body) => body.includes("context-marker-7")), "the context block reached the model service");
    });

    await t.test("a command the agent asks to run, approved from the composer", async () => {
      await typePrompt(app, "please RUN: mkdir made-by-agent && echo made-ok");
      await waitForScreen(app, agent, agent.approval.askedText);
      await waitForState(app, agent, (state) => state === "waitingForPermission", "asking for permission");
      await typePrompt(app, agent.approval.approveKeys);
      await waitForScreen(app, agent, "TOOL-DONE made-ok");
      assert.ok(existsSync(join(projectDir, "made-by-agent")), "the approved command ran");
    });
    void world;
  });
}
