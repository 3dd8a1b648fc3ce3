// `pimlet signal` from a tab's shell, the road every agent hook takes: the variables in the
// shell's environment, the instance's socket, the event to the page and the state it sets.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { appBinary, waitUntil } from "./harness.js";
import { recordStates, recordedStates, shownState } from "./agent-session.js";
import { By, count, openWorkspace, outputOf, pane, textOf, typeCommand, waitForIdle, waitForSelector, waitForText } from "./ui.js";

const LIMIT_MS = 20000;

async function waitForShown(app, wanted, what) {
  let shown = null;
  await waitUntil(async () => (shown = await shownState(app)).state === wanted, `${what} (shown ${shown?.state})`, LIMIT_MS);
  return shown;
}

test("a script's signals set its tab's state and mark the pane, and the tab goes back to its shell's states after", { timeout: 120000 }, async (t) => {
  const { app } = await openWorkspace(t);
  await recordStates(app);
  const signal = `'${appBinary}' signal`;
  // Each step waits for the page to have shown the last one, so that the order is the test's.
  await typeCommand(
    app,
    1,
    `${signal} working; sleep 1.5; ${signal} toolRunning --tool make; sleep 1.5; ` +
      `${signal} waitingForPermission --message 'Allow make install?'; sleep 1.5; ${signal} done --message 'Built.'; sleep 3`,
  );
  await waitUntil(async () => (await count(app, `${pane(1)} .pane-hooks-mark`)) === 1, "the pane's hooks mark", LIMIT_MS);
  const done = await waitForShown(app, "done", "the script's last signal");
  assert.equal(done.state, "done");
  const states = (await recordedStates(app)).map((entry) => entry.state);
  const sequence = ["working", "toolRunning", "waitingForPermission", "done"];
  let next = 0;
  for (const state of states) if (state === sequence[next]) next += 1;
  assert.equal(next, sequence.length, `the states in order: ${states.join(", ")}`);
  assert.ok((await recordedStates(app)).some((entry) => entry.toolName === "make"), "the tool's name");
  // The shell's end mark hands the tab back.
  await waitUntil(async () => (await count(app, `${pane(1)} .pane-hooks-mark`)) === 0, "the mark gone with the command", LIMIT_MS);
  assert.equal((await shownState(app)).state, "idle");
});

test("bad hook input and a terminal of no tab change nothing, and the command always succeeds at once", { timeout: 120000 }, async (t) => {
  const { app } = await openWorkspace(t);
  const signal = `'${appBinary}' signal`;
  await typeCommand(
    app,
    1,
    `printf 'not json' | ${signal} --agent claude; echo "a=$?"; ` +
      `head -c 10000000 /dev/zero | tr '\\0' x | ${signal} --agent claude; echo "b=$?"; ` +
      `printf '{"hook_event_name":"BeforeModel"}' | ${signal} --agent gemini; echo "c=$?"; ` +
      `PIMLET_TERMINAL_ID=0f8fad5b-d9cb-469f-a165-70867728950e ${signal} done; echo "d=$?"; ` +
      `PIMLET_SIGNAL_SOCKET=/nonexistent/app.socket ${signal} done; echo "e=$?"; ` +
      `${signal} sleeping; echo "f=$?"`,
  );
  await waitForIdle(app, 1);
  const output = await outputOf(app, 1);
  // Gemini CLI gets its JSON answer; the others nothing.
  assert.match(output, /a=0[\s\S]*b=0[\s\S]*\{\}[\s\S]*c=0[\s\S]*d=0[\s\S]*e=0[\s\S]*f=0/, output);
  assert.equal(await count(app, `${pane(1)} .pane-hooks-mark`), 0);
  assert.notEqual((await shownState(app)).state, "done");
});

test("a flood of signals leaves the tab in the last state it was told", { timeout: 180000 }, async (t) => {
  const { app } = await openWorkspace(t);
  const signal = `'${appBinary}' signal`;
  await typeCommand(
    app,
    1,
    `for i in $(seq 1 300); do ${signal} toolRunning --tool "t$i" & done; wait; ${signal} waitingForPermission --message 'last one'; sleep 4`,
  );
  const shown = await waitForShown(app, "waitingForPermission", "the last signal after the flood");
  assert.equal(shown.state, "waitingForPermission");
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await shownState(app)).state, "waitingForPermission", "no late signal of the flood undoes the last");
});

test("the settings window installs an agent's hooks after showing what it writes, and removes them, as the command line does", { timeout: 120000 }, async (t) => {
  // A stand-in for Claude Code on PATH that answers its version.
  const tools = mkdtempSync(join(tmpdir(), "pimlet-e2e-tools-"));
  t.after(() => rmSync(tools, { recursive: true, force: true }));
  writeFileSync(join(tools, "claude"), "#!/bin/sh\necho '2.1.346 (Claude Code)'\n");
  chmodSync(join(tools, "claude"), 0o755);
  const { world, app } = await openWorkspace(t, { pathPrefix: tools });
  const settingsFile = join(world.home, ".claude", "settings.json");
  await (await waitForSelector(app, ".sidebar-settings-btn")).click();
  await app.waitForWindowCount(2);
  await app.switchToLabel("settings");
  const claudeRow = '.settings-integration-row[data-agent="claude"]';
  await waitForText(app, claudeRow, "2.1.346 (Claude Code)");
  assert.match(await textOf(app, claudeRow), /hooks not installed/);
  assert.match(await textOf(app, '.settings-integration-row[data-agent="codex"]'), /not found on PATH/);

  await (await waitForSelector(app, `${claudeRow} .settings-integration-install`)).click();
  await waitForText(app, ".settings-integration-plan-text", settingsFile);
  assert.ok(!existsSync(settingsFile), "nothing is written before the user confirms");
  await (await app.driver.findElement(By.css(".settings-integration-confirm"))).click();
  await waitForText(app, claudeRow, "hooks installed");
  const written = readFileSync(settingsFile, "utf8");
  assert.ok(written.includes(`'${appBinary}' signal --agent claude`), written);
  const status = execFileSync(appBinary, ["integrations", "status"], { env: world.env }).toString();
  assert.match(status, /claude: found at .*\(2\.1\.346 \(Claude Code\)\); hooks installed/, status);

  await (await waitForSelector(app, `${claudeRow} .settings-integration-remove`)).click();
  await waitForSelector(app, ".settings-integration-confirm");
  await (await app.driver.findElement(By.css(".settings-integration-confirm"))).click();
  await waitForText(app, claudeRow, "hooks not installed");
  assert.ok(!readFileSync(settingsFile, "utf8").includes("pimlet"), "Pimlet's entries are gone");
  assert.ok(existsSync(`${settingsFile}.pimlet-backup`), "the file before is kept beside it");
});
