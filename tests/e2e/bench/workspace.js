// The workspace's benchmarks, run against the real app under Xvfb:
//  - Enter-to-output latency: from the Enter key on `echo x` in a composer to its output message
//    being in the page, median of 50;
//  - a million lines at full speed: from Enter on `seq 1 1000000; echo done` to "done" in the
//    page, both timed in the page, beside the same command read from a bare PTY
//    (build/native/pty_floor) in the same run;
//  - tab switch while `yes` runs in another tab: from a click on a tab item to that tab being
//    selected and the page painted, median of 20;
//  - the memory of the app's processes (the app and its WebKit helpers, PSS) while `yes` runs:
//    at its first minute (or a sixth of a shorter run) and at its end, each the median of five
//    readings over 8 s, and how long Ctrl+C takes to bring the tab back. The run is 600 s;
//    PIMLET_BENCH_YES_SECONDS shortens it for a trial, and the table prints the length actually
//    run.
// Prints a table; asserts nothing.
import { execFile } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startWorld, waitUntil } from "../harness.js";
import { memoryKb, programProcesses } from "./process-tree.js";
import { By, Key, clickTab, count, pane, waitForIdle, waitForWorkspace } from "../ui.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const appBinary = resolve(process.env.PIMLET_BINARY ?? join(repo, "build", "pimlet"));
const LATENCY_RUNS = 50;
const SWITCHES = 20;
const FLOOD = "seq 1 1000000; echo done";
const YES_SECONDS = Number(process.env.PIMLET_BENCH_YES_SECONDS ?? 600);
const ptyFloorBinary = resolve(process.env.PIMLET_PTY_FLOOR_BINARY ?? join(repo, "build", "native", "pty_floor"));

const progress = (text) => process.stderr.write(`bench-workspace: ${text}\n`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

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

// --- measurements in the page ---------------------------------------------------------------

// Notes the time of Enter in the first pane's composer and of the next new output message.
const latencyProbe = `
  const scroll = document.querySelector(arguments[0] + " .terminal-scroll");
  const probe = (window.__latency = { enterAt: 0, outputAt: 0, outputs: 0 });
  const outputs = () => scroll.querySelectorAll(".msg-output").length;
  document.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && e.target.classList.contains("send-input")) {
      probe.enterAt = performance.now();
      probe.outputAt = 0;
      probe.outputs = outputs();
    }
  }, true);
  new MutationObserver(() => {
    if (probe.enterAt && !probe.outputAt && outputs() > probe.outputs) {
      const last = [...scroll.querySelectorAll(".msg-output")].pop();
      if (last && last.textContent.includes("x")) probe.outputAt = performance.now();
    }
  }).observe(scroll, { childList: true, subtree: true, characterData: true });`;

// Notes the time of a click on a tab item and of the second animation frame after that item
// became active: the first frame after the change has then been painted.
const switchProbe = `
  const probe = (window.__switch = { clickAt: 0, paintedAt: 0, target: null });
  document.addEventListener("mousedown", (e) => {
    const item = e.target.closest(".tab-item");
    if (!item) return;
    probe.clickAt = performance.now();
    probe.paintedAt = 0;
    probe.target = item;
    const check = () => {
      if (probe.target.classList.contains("active")) {
        requestAnimationFrame(() => requestAnimationFrame(() => { probe.paintedAt = performance.now(); }));
      } else {
        setTimeout(check, 0);
      }
    };
    check();
  }, true);`;

async function enterToOutput(app) {
  await app.driver.executeScript(latencyProbe, pane(1));
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  const times = [];
  for (let run = 0; run < LATENCY_RUNS + 3; run++) {
    await waitForIdle(app, 1, 10000);
    await input.sendKeys("echo x", Key.ENTER);
    await waitUntil(
      async () => (await app.driver.executeScript("return window.__latency.outputAt")) > 0,
      "the output of echo x",
      10000,
    );
    const { enterAt, outputAt } = await app.driver.executeScript("return window.__latency");
    if (run >= 3) times.push(outputAt - enterAt); // the first runs warm the page up
    // Clears the transcript now and then, as a user would, so the pane stays small.
    if (run % 10 === 9) await app.driver.executeScript(`window.dispatchEvent(new CustomEvent("pimlet-event", { detail: { event: "menu-event", payload: "clear" } }))`);
  }
  return times;
}

// Notes the time of Enter in the first pane's composer and of the moment the newest output
// message's lines end with "done": typing the command is not part of the figure.
const floodProbe = `
  const scroll = document.querySelector(arguments[0] + " .terminal-scroll");
  const probe = (window.__flood = { enterAt: 0, doneAt: 0 });
  const ended = () => {
    // The output's lines only: its duration note stands after them.
    const outputs = scroll.querySelectorAll(".msg-output");
    const blocks = outputs.length > 0 ? outputs[outputs.length - 1].querySelectorAll(".msg-pre") : [];
    const last = blocks[blocks.length - 1];
    return !!last && /(^|\\n)done$/.test(last.textContent.trimEnd());
  };
  document.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && e.target.classList.contains("send-input")) {
      probe.enterAt = performance.now();
      probe.doneAt = 0;
    }
  }, true);
  new MutationObserver(() => {
    if (probe.enterAt && !probe.doneAt && ended()) probe.doneAt = performance.now();
  }).observe(scroll, { childList: true, subtree: true, characterData: true });`;

async function floodInPage(app) {
  await app.driver.executeScript(`window.dispatchEvent(new CustomEvent("pimlet-event", { detail: { event: "menu-event", payload: "clear" } }))`);
  await app.driver.executeScript(floodProbe, pane(1));
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await waitForIdle(app, 1, 10000);
  await input.sendKeys(FLOOD, Key.ENTER);
  await waitUntil(async () => (await app.driver.executeScript("return window.__flood.doneAt")) > 0, "done after the flood", 300000);
  const { enterAt, doneAt } = await app.driver.executeScript("return window.__flood");
  return doneAt - enterAt;
}

/** The same command read from a bare PTY as fast as it comes, to its end. */
function floodFromBarePty() {
  return new Promise((resolve, reject) => {
    execFile(ptyFloorBinary, [FLOOD], (error, stdout) => {
      if (error) {
        reject(error);
        return;
      }
      resolve(JSON.parse(stdout).seconds * 1000);
    });
  });
}

/** Tab switches while `yes` floods the first pane, its memory over the run, and Ctrl+C's reach. */
async function whileYesRuns(app) {
  await app.driver.executeScript(switchProbe);
  await clickTab(app, 1);
  await app.driver.executeScript(`window.dispatchEvent(new CustomEvent("pimlet-event", { detail: { event: "menu-event", payload: "clear" } }))`);
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await waitForIdle(app, 1, 10000);
  const started = Date.now();
  await input.sendKeys("yes", Key.ENTER);
  await waitUntil(async () => (await count(app, `${pane(1)} .msg-output`)) > 0, "yes to begin", 10000);
  const times = [];
  for (let click = 0; click < SWITCHES; click++) {
    const target = click % 2 === 0 ? 2 : 1;
    await clickTab(app, target);
    await waitUntil(async () => (await app.driver.executeScript("return window.__switch.paintedAt")) > 0, "the switch", 10000);
    const { clickAt, paintedAt } = await app.driver.executeScript("return window.__switch");
    times.push(paintedAt - clickAt);
  }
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
  return { times, first, last, early, ranMs, stopMs };
}

const world = await startWorld();
try {
  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 60000 });
  await waitForWorkspace(app);
  const idle = appMemoryKb();

  progress(`Enter-to-output, ${LATENCY_RUNS} runs`);
  const latency = await enterToOutput(app);

  progress("a million lines, in the page and from a bare PTY");
  const floodMs = await floodInPage(app);
  const bareMs = await floodFromBarePty();

  await (await app.driver.findElement(By.css(".tab-actions .icon-btn"))).click();
  await waitForWorkspace(app, 2);
  progress(`tab switches and memory while yes runs for ${YES_SECONDS} s`);
  const yes = await whileYesRuns(app);

  const mib = (kb) => `${(kb / 1024).toFixed(0)} MiB`;
  const rows = [
    ["Enter to output in the page, median of " + latency.length, `${median(latency).toFixed(1)} ms`, `p90 ${percentile(latency, 0.9).toFixed(1)} ms (goal ≤ 10 ms)`],
    [`${FLOOD}: Enter to "done" in the page`, `${(floodMs / 1000).toFixed(2)} s`, `${(floodMs / bareMs).toFixed(2)}× the bare PTY (goal ≤ 1.3×)`],
    [`${FLOOD}: read from a bare PTY`, `${(bareMs / 1000).toFixed(2)} s`, ""],
    ["Tab switch to painted while yes runs, median of " + yes.times.length, `${median(yes.times).toFixed(1)} ms`, `p90 ${percentile(yes.times, 0.9).toFixed(1)} ms (goal ≤ 100 ms)`],
    ["App memory (PSS), idle with one tab", mib(idle.pss), `${idle.processes} processes`],
    [`App memory (PSS), yes after ${(yes.early / 1000).toFixed(0)} s`, mib(yes.first.pss), `${yes.first.processes} processes`],
    [`App memory (PSS), yes after ${(yes.ranMs / 1000).toFixed(0)} s`, mib(yes.last.pss), `${(yes.last.pss / yes.first.pss).toFixed(2)}× the first figure (goal ≤ 1.1× over 600 s)`],
    ["Stop (Ctrl+C) on yes to the tab idle", `${yes.stopMs.toFixed(0)} ms`, "goal ≤ 1000 ms"],
  ];
  const width = Math.max(...rows.map((row) => row[0].length));
  console.log("\nWorkspace benchmarks (real app, Xvfb)");
  for (const [what, figure, note] of rows) console.log(`  ${what.padEnd(width)}  ${figure.padStart(9)}  ${note}`);
} finally {
  await world.close();
}
