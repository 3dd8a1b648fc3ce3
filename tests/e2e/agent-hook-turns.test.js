// Whole turns of the agents' pinned releases, the same scripted turns once on the screen rules
// alone and once with the agents' hooks installed by `pimlet integrations`, where the tab runs on
// the hooks' reports (its pane says "hooks"). Each turn's checkpoints are the moments the agent's
// screen shows that it works, asks, or has answered; the state the tab showed at each is judged
// and the share that was right in time is printed, 1 s on the screen rules, 300 ms on the hooks.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { appBinary, waitUntil } from "./harness.js";
import {
  CheckpointTally,
  judge,
  recordScreenMarks,
  recordStates,
  recordedScreenMarks,
  recordedStates,
  screenOf,
  shownState,
} from "./agent-session.js";
import { Key, clickOn, count, openWorkspace, pane, typeCommand, waitForSelector } from "./ui.js";
import { agentBinary, useAgents } from "./support/agent-install.js";
import { claudeAgent } from "./support/agents/claude.js";
import { codexAgent } from "./support/agents/codex.js";
import { geminiAgent } from "./support/agents/gemini.js";

const AGENTS = [claudeAgent, codexAgent, geminiAgent];
const TURN_LIMIT_MS = 30 * 1000;
const TEST_LIMIT_MS = 5 * 60 * 1000;
const BUSY = ["working", "thinking", "toolRunning"];
const MODES = [
  { name: "screen rules", hooks: false, withinMs: 1000, within: "1 s" },
  { name: "hooks", hooks: true, withinMs: 300, within: "300 ms" },
];

const installFolder = useAgents(AGENTS);
const tallies = new Map(MODES.map((mode) => [mode, new CheckpointTally()]));
after(() => {
  for (const [mode, tally] of tallies) for (const line of tally.lines(`turns on the ${mode.name},`, mode.within)) console.log(line);
});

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

/**
 * The turns' checkpoints: the agent's screen shows that it works or asks, or it has shown the
 * answer and the service has sent all of it (an agent's turn is not over before its stream is).
 */
function checkpointsOf(agent) {
  return [
    { text: agent.workingText, expect: BUSY },
    { text: "ANSWER lines=1 last=HOLD 2s then answer context=no", expect: "done", answer: true },
    { text: agent.approval.askedText, expect: "waitingForPermission" },
    { text: "TOOL-DONE made-ok", expect: "done", answer: true },
  ];
}

function timeOf(checkpoint, marks, requests) {
  if (!checkpoint.answer) return marks[checkpoint.text];
  const sent = requests.filter((request) => request.reply?.text === checkpoint.text).map((request) => request.endedAt ?? Infinity);
  return Math.max(marks[checkpoint.text], ...sent);
}

const settle = (ms) => new Promise((r) => setTimeout(r, ms));

for (const agent of AGENTS) {
  for (const mode of MODES) {
    test(`${agent.name} on the ${mode.name}: a turn and an approval`, { timeout: TEST_LIMIT_MS }, async (t) => {
      const service = await agent.startService();
      t.after(() => service.close());
      let projectDir = null;
      const { app } = await openWorkspace(t, {
        prepare: (w) => {
          projectDir = join(w.home, "project");
          mkdirSync(projectDir);
          agent.prepare(w.home, { projectDir, serviceUrl: service.url });
          if (!mode.hooks) return;
          // What a user who scripts their set-up runs.
          execFileSync(appBinary, ["integrations", "install", agent.name, "--yes"], { env: { ...w.env } });
          const status = execFileSync(appBinary, ["integrations", "status"], { env: { ...w.env } }).toString();
          assert.match(status, new RegExp(`${agent.name}: .*hooks installed`), status);
        },
      });
      await typeCommand(app, 1, `cd ${projectDir} && git init -q && ${agent.commandLine(agentBinary(installFolder(), agent.binary), service.url)}`);
      await clickOn(app, `${pane(1)} .pane-terminal-btn`);
      await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
      if (mode.hooks && agent === codexAgent) {
        // Codex asks its user to trust new hooks before it runs them, as it should.
        await waitForScreen(app, agent, "Hooks need review");
        await typePrompt(app, "2");
      }
      await waitForScreen(app, agent, agent.readyText);
      const checkpoints = checkpointsOf(agent);
      await recordStates(app);
      await recordScreenMarks(app, checkpoints.map((checkpoint) => checkpoint.text));
      // Each checkpoint's time to show its state runs out before the next prompt is typed.
      const reached = async (text) => {
        await waitForScreen(app, agent, text);
        await settle(mode.withinMs);
      };

      await typePrompt(app, "HOLD 2s then answer");
      await reached("ANSWER lines=1 last=HOLD 2s then answer context=no");
      if (mode.hooks) {
        await waitForState(app, agent, "done");
        await waitUntil(async () => (await count(app, `${pane(1)} .pane-hooks-mark`)) === 1, `${agent.name}'s hooks to report`, TURN_LIMIT_MS);
      }

      await typePrompt(app, "please RUN: mkdir made-by-agent && echo made-ok");
      await reached(agent.approval.askedText);
      if (mode.hooks) await waitForState(app, agent, "waitingForPermission");
      await typePrompt(app, agent.approval.approveKeys);
      await reached("TOOL-DONE made-ok");
      assert.ok(existsSync(join(projectDir, "made-by-agent")), "the approved command ran");

      // A state that comes late still shows how late.
      await settle(2000);
      const marks = await recordedScreenMarks(app);
      const verdicts = judge(
        checkpoints.map((checkpoint) => ({ ...checkpoint, at: timeOf(checkpoint, marks, service.requests) })),
        await recordedStates(app),
        mode.withinMs,
      );
      tallies.get(mode).add(agent.name, verdicts);
      for (const [i, verdict] of verdicts.entries()) {
        const lag = verdict.lagMs === null ? "never" : `after ${verdict.lagMs} ms`;
        t.diagnostic(`${verdict.right ? "right" : "wrong"}: ${checkpoints[i].text} -> ${[verdict.expect].flat().join("/")} ${lag} (shown ${verdict.shown.join(", ")})`);
      }
      // Both ways, each turn: at work, then done; the second asked for permission on the way.
      const states = (await recordedStates(app)).map((entry) => entry.state);
      const wanted = ["done", "waitingForPermission", "done"];
      let next = 0;
      for (const state of states) if (state === wanted[next]) next += 1;
      assert.equal(next, wanted.length, `states shown: ${states.join(", ")}`);
      assert.equal(await count(app, `${pane(1)} .pane-hooks-mark`), mode.hooks ? 1 : 0, "on the hooks' reports only with hooks");
    });
  }
}
