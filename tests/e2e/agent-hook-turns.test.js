// Whole turns of the agents' pinned releases with their hooks installed by `pimlet integrations`:
// the tab runs on the hooks' reports (its pane says "hooks"), and the states it shows at the
// turn's checkpoints are the ones the screen rules show without hooks (agent-turns.test.js).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { appBinary, waitUntil } from "./harness.js";
import { recordStates, recordedStates, screenOf, shownState } from "./agent-session.js";
import { Key, clickOn, count, openWorkspace, pane, typeCommand, waitForSelector } from "./ui.js";
import { agentBinary, useAgents } from "./support/agent-install.js";
import { claudeAgent } from "./support/agents/claude.js";
import { codexAgent } from "./support/agents/codex.js";
import { geminiAgent } from "./support/agents/gemini.js";

const AGENTS = [claudeAgent, codexAgent, geminiAgent];
const TURN_LIMIT_MS = 30 * 1000;
const TEST_LIMIT_MS = 5 * 60 * 1000;

const installFolder = useAgents(AGENTS);

async function waitForScreen(app, agent, text) {
  let screen = "";
  try {
    await waitUntil(async () => (screen = await screenOf(app)).includes(text), `${agent.name} to show ${text}`, TURN_LIMIT_MS);
  } catch {
    throw new Error(`${agent.name} did not show ${JSON.stringify(text)}; the pane showed:\n${screen.slice(-3000)}`);
  }
}

async function waitForState(app, agent, wanted) {
  let shown = null;
  await waitUntil(async () => (shown = (await shownState(app)).state) === wanted, `${agent.name}: ${wanted} (shown ${shown})`, TURN_LIMIT_MS);
}

async function typePrompt(app, text) {
  const field = await waitForSelector(app, `${pane(1)} .send-input`);
  await field.sendKeys(text);
  await field.sendKeys(Key.ENTER);
}

for (const agent of AGENTS) {
  test(`${agent.name} with its hooks installed: a turn and an approval, in the states the screen rules show`, { timeout: TEST_LIMIT_MS }, async (t) => {
    const service = await agent.startService();
    t.after(() => service.close());
    let projectDir = null;
    const { app } = await openWorkspace(t, {
      prepare: (w) => {
        projectDir = join(w.home, "project");
        mkdirSync(projectDir);
        agent.prepare(w.home, { projectDir, serviceUrl: service.url });
        // What a user who scripts their set-up runs.
        execFileSync(appBinary, ["integrations", "install", agent.name, "--yes"], { env: { ...w.env } });
        const status = execFileSync(appBinary, ["integrations", "status"], { env: { ...w.env } }).toString();
        assert.match(status, new RegExp(`${agent.name}: .*hooks installed`), status);
      },
    });
    await typeCommand(app, 1, `cd ${projectDir} && git init -q && ${agent.commandLine(agentBinary(installFolder(), agent.binary), service.url)}`);
    await clickOn(app, `${pane(1)} .pane-terminal-btn`);
    await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
    if (agent === codexAgent) {
      // Codex asks its user to trust new hooks before it runs them, as it should.
      await waitForScreen(app, agent, "Hooks need review");
      await typePrompt(app, "2");
    }
    await waitForScreen(app, agent, agent.readyText);
    await recordStates(app);

    await typePrompt(app, "hello there");
    await waitForScreen(app, agent, "ANSWER lines=1 last=hello there context=no");
    await waitForState(app, agent, "done");
    await waitUntil(async () => (await count(app, `${pane(1)} .pane-hooks-mark`)) === 1, `${agent.name}'s hooks to report`, TURN_LIMIT_MS);

    await typePrompt(app, "please RUN: mkdir made-by-agent && echo made-ok");
    await waitForScreen(app, agent, agent.approval.askedText);
    await waitForState(app, agent, "waitingForPermission");
    await typePrompt(app, agent.approval.approveKeys);
    await waitForScreen(app, agent, "TOOL-DONE made-ok");
    assert.ok(existsSync(join(projectDir, "made-by-agent")), "the approved command ran");
    await waitForState(app, agent, "done");
    const states = (await recordedStates(app)).map((entry) => entry.state);
    // Each turn: at work, then done; the second asked for permission on the way.
    const wanted = ["done", "waitingForPermission", "done"];
    let next = 0;
    for (const state of states) if (state === wanted[next]) next += 1;
    assert.equal(next, wanted.length, `states shown: ${states.join(", ")}`);
    assert.equal(await count(app, `${pane(1)} .pane-hooks-mark`), 1, "still on the hooks' reports");
  });
}
