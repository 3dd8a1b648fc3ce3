// Recorded coding-agent sessions played in a real tab of the app with their timing: at each
// checkpoint the tab must show the recorded state, as the sidebar's session card says it.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { waitUntil } from "./harness.js";
import { CheckpointTally, fitTerminal, judgeCheckpoints, recordStates, recordedStates } from "./agent-session.js";
import { openWorkspace, typeCommand } from "./ui.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const replayProgram = join(repo, "tests", "e2e", "tools", "replay-session.mjs");
const corpus = join(repo, "web", "state", "agent", "fixtures", "agent-sessions");

// A session of each packed agent, short enough to play in a test; `from` skips the seconds an
// agent spent waiting on a network it does not have before it drew anything.
const SESSIONS = [
  { name: "claude-trust-folder-not-logged-in", from: 0 },
  { name: "codex-sign-in-api-key-trust", from: 0 },
  { name: "gemini-trust-folder-api-key", from: 45000 },
];

const tally = new CheckpointTally();
after(() => {
  for (const line of tally.lines("replayed")) console.log(line);
});

for (const { name, from } of SESSIONS) {
  test(`${name}: the tab shows the recorded state at each checkpoint`, async (t) => {
    const file = join(corpus, `${name}.json`);
    const session = JSON.parse(readFileSync(file, "utf8"));
    const { world, app } = await openWorkspace(t);
    // The program drew for a terminal of this size; another size draws another screen.
    const size = await fitTerminal(app, session.columns, session.rows);
    assert.deepEqual(size, { columns: session.columns, rows: session.rows }, "the pane's terminal fits the recording");

    const startedFile = join(world.home, `${name}.started`);
    await recordStates(app);
    await typeCommand(app, 1, `node ${replayProgram} --from ${from} --started ${startedFile} ${file}`);
    await waitUntil(() => existsSync(startedFile) && readFileSync(startedFile, "utf8") !== "", "the replay to start", 10000);
    const startedAt = Number(readFileSync(startedFile, "utf8"));
    const lastCheckpoint = Math.max(...session.events.filter((e) => e.expect).map((e) => e.at));
    await new Promise((r) => setTimeout(r, Math.max(0, startedAt + lastCheckpoint + 1000 - Date.now())));

    const verdicts = judgeCheckpoints(session, startedAt, await recordedStates(app), from);
    tally.add(session.agent, verdicts);
    const wrong = verdicts.filter((verdict) => !verdict.right);
    t.diagnostic(`${verdicts.length - wrong.length}/${verdicts.length} checkpoints right within 1 s`);
    assert.deepEqual(wrong, [], `checkpoints whose state did not show within 1 s`);
  });
}
