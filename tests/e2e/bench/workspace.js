// The workspace's benchmarks, run against the real app under Xvfb:
//  - Enter-to-output latency: from the Enter key on `echo x` in a composer to its output message
//    being in the page, median of 50;
//  - the memory of the app's processes (the app and its WebKit helpers, PSS) while `yes` runs:
//    at its first minute (or a sixth of a shorter run) and at its end, each the median of five
//    readings over 8 s, and how long Ctrl+C takes to bring the tab back. The run is 600 s;
//    PIMLET_BENCH_YES_SECONDS shortens it for a trial, and the table prints the length actually
//    run.
// Output at full speed and tab switches during a flood are throughput.js's.
// Prints a table; asserts nothing.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startWorld, waitUntil } from "../harness.js";
import { printTable, verdict } from "./goal-table.js";
import { clearTranscript, enterToOutput } from "./page-probes.js";
import { memoryKb, programProcesses } from "./process-tree.js";
import { median, quantile } from "./round-trip.js";
import { By, Key, clickTab, count, pane, waitForIdle, waitForWorkspace } from "../ui.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const appBinary = resolve(process.env.PIMLET_BINARY ?? join(repo, "build", "pimlet"));
const LATENCY_RUNS = 50;
const YES_SECONDS = Number(process.env.PIMLET_BENCH_YES_SECONDS ?? 600);

const progress = (text) => process.stderr.write(`bench-workspace: ${text}\n`);

// --- memory of the app's process tree -------------------------------------------------------

/** The app and the WebKit processes under it, in kB of proportional set size. */
function appMemoryKb() {
  const processes = programProcesses(appBinary);
  return { pss: memoryKb(processes).total, processes: processes.length };
}

const MEMORY_READINGS = 5;
const MEMORY_READING_GAP_MS = 2000;

/**
 * The median of a few readings 2 s apart. During a flood the page's script heap fills with
 * garbage and is collected several times a second, so one reading lands anywhere in that cycle
 * (100 MiB apart); the median is the level the app holds.
 */
async function steadyMemoryKb() {
  const readings = [];
  for (let reading = 0; reading < MEMORY_READINGS; reading++) {
    if (reading > 0) await new Promise((r) => setTimeout(r, MEMORY_READING_GAP_MS));
    readings.push(appMemoryKb());
  }
  return { pss: median(readings.map((reading) => reading.pss)), processes: readings.at(-1).processes };
}

/** The app's memory while `yes` floods the first pane, and Ctrl+C's reach. */
async function whileYesRuns(app) {
  await clickTab(app, 1);
  await clearTranscript(app);
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await waitForIdle(app, 1, 10000);
  const started = Date.now();
  await input.sendKeys("yes", Key.ENTER);
  await waitUntil(async () => (await count(app, `${pane(1)} .msg-output`)) > 0, "yes to begin", 10000);
  const early = Math.min(60, YES_SECONDS / 6) * 1000;
  const sleepUntil = (at) => new Promise((r) => setTimeout(r, Math.max(0, started + at - Date.now())));
  await sleepUntil(early);
  const first = await steadyMemoryKb();
  await sleepUntil(YES_SECONDS * 1000);
  const last = await steadyMemoryKb();
  const ranMs = Date.now() - started;
  await clickTab(app, 1);
  const stopAt = performance.now();
  await (await app.driver.findElement(By.css(`${pane(1)} .send-button-stop`))).click();
  await waitForIdle(app, 1, 30000);
  const stopMs = performance.now() - stopAt;
  return { first, last, early, ranMs, stopMs };
}

const world = await startWorld();
try {
  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 60000 });
  await waitForWorkspace(app);
  const idle = appMemoryKb();

  progress(`Enter-to-output, ${LATENCY_RUNS} runs`);
  const latency = await enterToOutput(app, 1, LATENCY_RUNS);

  await (await app.driver.findElement(By.css(".tab-actions .icon-btn"))).click();
  await waitForWorkspace(app, 2);
  progress(`memory while yes runs for ${YES_SECONDS} s`);
  const yes = await whileYesRuns(app);

  const mib = (kb) => `${(kb / 1024).toFixed(0)} MiB`;
  const latencyP90 = quantile(latency, 0.9);
  const growth = yes.last.pss / yes.first.pss;
  const rows = [
    [`Enter to output in the page, p90 of ${latency.length}`, `${latencyP90.toFixed(1)} ms`, `median ${median(latency).toFixed(1)} ms`, "≤ 10 ms", verdict(latencyP90 <= 10)],
    ["App memory (PSS), idle with one tab", mib(idle.pss), `${idle.processes} processes`, "", ""],
    [`App memory (PSS), yes after ${(yes.early / 1000).toFixed(0)} s`, mib(yes.first.pss), `${yes.first.processes} processes`, "", ""],
    [`App memory (PSS), yes after ${(yes.ranMs / 1000).toFixed(0)} s`, mib(yes.last.pss), `${growth.toFixed(2)}× the first figure`, "≤ 1.1× over 600 s", verdict(growth <= 1.1)],
    ["Stop (Ctrl+C) on yes to the tab idle", `${yes.stopMs.toFixed(0)} ms`, "", "≤ 1000 ms", verdict(yes.stopMs <= 1000)],
  ];
  printTable("Workspace benchmarks (real app, Xvfb)", ["", "figure", "", "goal", ""], rows);
} finally {
  await world.close();
}
