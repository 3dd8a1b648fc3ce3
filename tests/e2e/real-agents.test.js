// The coding agents' own releases at their pinned versions, started in a tab with a fresh HOME and
// no credentials: the tab's state must follow what each one shows
// (trust questions, sign-in menus, key fields, a refused prompt). They are tools for testing and
// never part of the product.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { CheckpointTally, fitTerminal, screenOf, shownState } from "./agent-session.js";
import { clickOn, openWorkspace, pane, typeCommand, waitForSelector } from "./ui.js";
import { agentBinary, INSTALL_LIMIT_MS, installAgents, killAgentsFrom } from "./support/agent-install.js";
import { claudeAgent } from "./support/agents/claude.js";
import { codexAgent } from "./support/agents/codex.js";
import { geminiAgent } from "./support/agents/gemini.js";

const AGENTS = [claudeAgent.pkg, codexAgent.pkg, geminiAgent.pkg];
// Without a network the agents wait out their own time limits before they draw (20 s and more).
const SCREEN_LIMIT_MS = 90 * 1000;
const TEST_LIMIT_MS = 5 * 60 * 1000;

const KEY = { down: "\x1b[B", enter: "\r" };

let prefix = null;
const bin = (name) => agentBinary(prefix, name);
const tally = new CheckpointTally();

before(
  async () => {
    // A failed install fails every test of this file: the agents are what they check.
    prefix = await installAgents(AGENTS);
  },
  { timeout: INSTALL_LIMIT_MS + 60 * 1000 },
);

after(() => {
  if (prefix) killAgentsFrom(prefix);
  for (const line of tally.lines("real")) console.log(line);
});

/**
 * One step of an agent's session: waits until the pane shows `text`, then until the tab's state
 * is `expect`, and counts it right when that took at most a second from the screen showing it.
 */
async function expectState(app, agent, text, expect, verdicts) {
  let screen = "";
  try {
    await waitUntil(async () => (screen = await screenOf(app)).includes(text), `${agent} to show text`, SCREEN_LIMIT_MS);
  } catch {
    throw new Error(`${agent} did not show ${JSON.stringify(text)}; the pane showed:\n${screen.slice(-3000)}`);
  }
  const shownAt = Date.now();
  let shown = null;
  while (Date.now() - shownAt <= 1000) {
    shown = (await shownState(app)).state;
    if (shown === expect) break;
    await new Promise((r) => setTimeout(r, 40));
  }
  const verdict = { text, expect, shown, right: shown === expect };
  verdicts.push(verdict);
  return verdict;
}

/**
 * Keys to the program in front, as the live terminal sends them. A menu drawn a moment ago may
 * not read keys yet, so they wait as a person would.
 */
async function press(app, ...keys) {
  await new Promise((r) => setTimeout(r, 1500));
  const [terminal] = (await app.call("list_terminals")).ok;
  for (const key of keys) {
    await app.call("write_terminal", { id: terminal.id, data: key });
    await new Promise((r) => setTimeout(r, 300));
  }
}

// Each agent in a folder of its own under the tab's HOME; `prepare` fills HOME first.
async function startAgent(t, { command, prepare = () => {}, gitRepository = false }) {
  const { world, app } = await openWorkspace(t, {
    prepare: (w) => {
      mkdirSync(join(w.home, "project"));
      prepare(w.home);
    },
  });
  await fitTerminal(app, 120, 40);
  const init = gitRepository ? "git init -q && " : "";
  await typeCommand(app, 1, `cd ~/project && ${init}${command}`);
  // The live terminal shows the whole screen, as the agent drew it for the user.
  await clickOn(app, `${pane(1)} .pane-terminal-btn`);
  await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
  return { world, app };
}

function report(t, agent, verdicts) {
  tally.add(agent, verdicts);
  for (const v of verdicts) t.diagnostic(`${v.right ? "right" : "wrong"}: ${v.text} -> ${v.expect} (shown ${v.shown})`);
  assert.deepEqual(
    verdicts.filter((v) => !v.right),
    [],
    `${agent}: states that did not follow the screen within 1 s`,
  );
}

test("Claude Code: its folder-trust question, its empty prompt and a prompt refused for want of a login", { timeout: TEST_LIMIT_MS }, async (t) => {
  // Past the first-run welcome (theme, sign-in), which needs the network to get through.
  const { app } = await startAgent(t, {
    command: bin("claude"),
    prepare: (home) => writeFileSync(join(home, ".claude.json"), '{"hasCompletedOnboarding": true}'),
  });
  const verdicts = [];
  await expectState(app, "claude", "Yes, I trust this folder", "waitingForPermission", verdicts);
  await press(app, KEY.down, KEY.enter);
  await expectState(app, "claude", "shift+tab to cycle", "waiting", verdicts);
  await press(app, "hello", KEY.enter);
  await expectState(app, "claude", "Please run /login", "error", verdicts);
  report(t, "claude", verdicts);
});

test("Codex CLI: its sign-in menu, the other ways to sign in and the API key field", { timeout: TEST_LIMIT_MS }, async (t) => {
  // Without --no-daemon it leaves a background server behind that outlives the test.
  const { app } = await startAgent(t, { command: `${bin("codex")} --no-daemon`, gitRepository: true });
  const verdicts = [];
  await expectState(app, "codex", "Sign in with ChatGPT", "waitingForPermission", verdicts);
  await press(app, KEY.down, KEY.down, KEY.enter);
  await expectState(app, "codex", "Use an OpenAI API key", "waitingForPermission", verdicts);
  await press(app, KEY.enter);
  await expectState(app, "codex", "Paste or type your API key", "waiting", verdicts);
  report(t, "codex", verdicts);
});

test("Gemini CLI: its folder-trust question, its authentication menu and the API key field", { timeout: TEST_LIMIT_MS }, async (t) => {
  const { app } = await startAgent(t, { command: bin("gemini") });
  const verdicts = [];
  await expectState(app, "gemini", "Do you trust the files in this folder?", "waitingForPermission", verdicts);
  await press(app, KEY.enter);
  await expectState(app, "gemini", "How would you like to authenticate", "waitingForPermission", verdicts);
  // Right after its restart the menu may be drawn before it reads keys: a second press then.
  await press(app, "2");
  await waitUntil(async () => (await screenOf(app)).includes("Paste your API key here"), "the key field", 10000).catch(
    () => press(app, "2"),
  );
  await expectState(app, "gemini", "Paste your API key here", "waiting", verdicts);
  report(t, "gemini", verdicts);
});
