// Wall time of `pimlet signal`, which agents' hooks start several times a turn, beside the floor of
// starting a program that does nothing (/bin/true) the same way:
//  - the app running: from a tab's shell, to that tab (the road of a hook);
//  - no app: the variable names a socket nobody listens on;
//  - an app that takes the connection and never answers (the longest it ever waits);
//  - from a hook's call to the state shown in the page (the sidebar card's status).
// Prints a table; asserts nothing.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { appBinary, startWorld, waitUntil } from "../harness.js";
import { recordStates, recordedStates, shownState } from "../agent-session.js";
import { outputOf, typeCommand, waitForWorkspace } from "../ui.js";

const RUNS = 200;
const progress = (text) => process.stderr.write(`bench-signal: ${text}\n`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timeRuns(argv, env, runs = RUNS) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const started = process.hrtime.bigint();
    spawnSync(argv[0], argv.slice(1), { env, stdio: ["ignore", "ignore", "ignore"] });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  return median(times);
}

const work = mkdtempSync(join(tmpdir(), "pimlet-bench-signal-"));
const figures = {};
try {
  const env = { ...process.env, PIMLET_TERMINAL_ID: "0f8fad5b-d9cb-469f-a165-70867728950e" };
  progress("no app");
  figures.floor = timeRuns(["/bin/true"], env);
  figures.noApp = timeRuns([appBinary, "signal", "done"], { ...env, PIMLET_SIGNAL_SOCKET: join(work, "nobody.socket") });
  progress("an app that never answers");
  const silent = createServer(() => {});
  const silentPath = join(work, "silent.socket");
  await new Promise((resolve) => silent.listen(silentPath, resolve));
  figures.silent = await new Promise((resolve) => setImmediate(() => resolve(timeRuns([appBinary, "signal", "done"], { ...env, PIMLET_SIGNAL_SOCKET: silentPath }, 20))));
  silent.close();

  progress("the app running, from a tab");
  const world = await startWorld();
  try {
    const app = await world.launch();
    await waitForWorkspace(app);
    // The loop runs in the tab's shell: the signal goes to that very tab, as a hook's would.
    const loop = (command, label) =>
      `s=$(date +%s%N); for i in $(seq 1 ${RUNS}); do ${command}; done; e=$(date +%s%N); echo "${label} $(( (e - s) / ${RUNS} ))"`;
    await typeCommand(app, 1, `${loop("/bin/true", "FLOOR-NS")}; ${loop(`'${appBinary}' signal working`, "SIGNAL-NS")}`);
    let output = "";
    await waitUntil(async () => /SIGNAL-NS \d+/.test((output = await outputOf(app, 1))), "the loop in the tab", 120000);
    figures.tabFloor = Number(/FLOOR-NS (\d+)/.exec(output)[1]) / 1e6;
    figures.tabSignal = Number(/SIGNAL-NS (\d+)/.exec(output)[1]) / 1e6;

    // The page's clock and the shell's are the machine's: the call's time against the card's change.
    const shownAfter = [];
    // Not "working": any command shows it from its start.
    for (const state of ["toolRunning", "waitingForPermission", "done", "thinking", "error"]) {
      // The last command has ended: the next goes to the shell.
      await waitUntil(async () => (await shownState(app)).state === "idle", "the shell's prompt", 20000);
      await recordStates(app);
      await typeCommand(app, 1, `echo "CALLED-${state} $(date +%s%3N)"; '${appBinary}' signal ${state} --tool bench; sleep 1`);
      let called = null;
      await waitUntil(async () => (called = new RegExp(`CALLED-${state} (\\d+)`).exec(await outputOf(app, 1))) !== null, "the call", 20000);
      let shown = null;
      await waitUntil(async () => (shown = (await recordedStates(app)).find((entry) => entry.state === state)) !== undefined, `${state} shown`, 20000);
      shownAfter.push(shown.at - Number(called[1]));
    }
    figures.shownAfter = shownAfter;
  } finally {
    await world.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const ms = (value) => `${value.toFixed(1)} ms`;
console.log("\n`pimlet signal` wall time (median per call)      | pimlet signal | floor (/bin/true) | goal");
console.log("-------------------------------------------------|---------------|-------------------|--------");
console.log(`app running, from a tab's shell (mean of ${RUNS})     | ${ms(figures.tabSignal).padEnd(13)} | ${ms(figures.tabFloor).padEnd(17)} | ≤ 30 ms`);
console.log(`no app                                           | ${ms(figures.noApp).padEnd(13)} | ${ms(figures.floor).padEnd(17)} | ≤ 200 ms`);
console.log(`an app that never answers                        | ${ms(figures.silent).padEnd(13)} | ${ms(figures.floor).padEnd(17)} | ≤ 200 ms`);
console.log(`\nFrom the call to the state shown in the page: ${figures.shownAfter.map((value) => `${value} ms`).join(", ")} (goal ≤ 300 ms each)`);
