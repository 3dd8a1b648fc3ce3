// The sidebar's Processes as a user reads them: one row for each command run, however many
// processes it takes, and gone as soon as the command ends.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { count, openWorkspace, pane, textOf, typeCommand, waitForIdle, waitForSelector, waitForText } from "./ui.js";

// A stand-in for ps that notes each run, so the test can count the scans of the process table.
function countingPs(t) {
  const folder = mkdtempSync(join(tmpdir(), "pimlet-ps-"));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const real = execFileSync("sh", ["-c", "command -v ps"]).toString().trim();
  const log = join(folder, "runs.log");
  writeFileSync(join(folder, "ps"), `#!/bin/sh\necho run >> '${log}'\nexec '${real}' "$@"\n`);
  chmodSync(join(folder, "ps"), 0o755);
  return { folder, scans: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").length - 1 : 0) };
}

const POLL_INTERVAL_MS = 3000;

test("man bash is one row under Processes, and it goes when q ends man, before the next poll", async (t) => {
  const ps = countingPs(t);
  const { world, app } = await openWorkspace(t, { pathPrefix: ps.folder });
  await typeCommand(app, 1, "man bash");
  await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
  await waitForText(app, ".sb-process-card .sb-process-cmd", "man", 15000);
  // Another scan or two: every process of man's is old enough to be listed by now.
  const seen = ps.scans();
  await waitUntil(() => ps.scans() >= seen + 2, "two more scans", 10000);
  assert.equal(await count(app, ".sb-process-card"), 1, `one row: ${await textOf(app, ".sb-process-card")}`);
  assert.equal(await textOf(app, ".sb-process-card .sb-process-sub"), "man bash");

  // Pressed just after a poll, the key leaves the next poll 3 s away: only a scan made because
  // man ended can take the row away before it.
  const polled = ps.scans();
  await waitUntil(() => ps.scans() > polled, "a poll", 5000);
  const pressedAt = Date.now();
  world.typeText("Pimlet", "q");
  await waitUntil(async () => (await count(app, ".sb-process-card")) === 0, "man's row to go", 10000);
  const goneAfter = Date.now() - pressedAt;
  assert.ok(goneAfter < POLL_INTERVAL_MS - 500, `the row went ${goneAfter} ms after q, with the next poll`);
  await waitForIdle(app, 1);
});
