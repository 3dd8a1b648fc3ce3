// The workspace's benchmarks, run against the real app under Xvfb:
//  - Enter-to-output latency: from the Enter key on `echo x` in a composer to its output message
//    being in the page, median of 50;
//  - 200,000 lines at full speed: from Enter on `seq 1 200000` to its last line in the page;
//  - tab switch while streaming: while one pane prints 200,000 lines (paced over about ten
//    seconds, since at full speed they are through in about a second), from a click on another
//    tab's item to that tab being selected and the page painted, median of 20;
//  - the peak memory of the app's processes (the app and its WebKit helpers) during the stream.
// Prints a table; asserts nothing.
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startWorld, waitUntil } from "../harness.js";
import { By, Key, clickTab, count, pane, waitForIdle, waitForWorkspace } from "../ui.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const appBinary = resolve(process.env.PIMLET_BINARY ?? join(repo, "build", "pimlet"));
const LATENCY_RUNS = 50;
const SWITCHES = 20;
const STREAM_LINES = 200000;
// 40 bursts of 5,000 lines a quarter of a second apart.
const PACED_STREAM = "for i in $(seq 0 39); do seq $((i*5000+1)) $((i*5000+5000)); sleep 0.25; done";

const progress = (text) => process.stderr.write(`bench-workspace: ${text}\n`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

// --- memory of the app's process tree -------------------------------------------------------

function processTable() {
  const table = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      let exe = "";
      try {
        exe = readlinkSync(`/proc/${entry}/exe`);
      } catch {
        // another user's process, or gone
      }
      table.push({ pid: Number(entry), parent, name, exe });
    } catch {
      // gone between the listing and the read
    }
  }
  return table;
}

/** The app and the WebKit processes under it, in kB of proportional set size. */
function appMemoryKb() {
  const table = processTable();
  const roots = table.filter((p) => p.exe === appBinary).map((p) => p.pid);
  const members = new Set(roots);
  let grew = true;
  while (grew) {
    grew = false;
    for (const p of table) {
      if (!members.has(p.pid) && members.has(p.parent) && /^WebKit/.test(p.name)) {
        members.add(p.pid);
        grew = true;
      }
    }
  }
  let pss = 0;
  for (const pid of members) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return { pss, processes: members.size };
}

function sampleMemory() {
  const peak = { pss: 0, processes: 0 };
  const timer = setInterval(() => {
    const now = appMemoryKb();
    if (now.pss > peak.pss) Object.assign(peak, now);
  }, 100);
  return { peak, stop: () => clearInterval(timer) };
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

/** Whether the stream's last number has reached the first pane's newest output message. */
function streamEnded(app) {
  return app.driver.executeScript(
    `const outputs = document.querySelectorAll(arguments[0] + " .msg-output");
     const last = outputs[outputs.length - 1];
     return !!last && last.textContent.trimEnd().endsWith("\\n" + arguments[1]);`,
    pane(1),
    String(STREAM_LINES),
  );
}

async function fullSpeedStream(app) {
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  const started = Date.now();
  await input.sendKeys(`seq 1 ${STREAM_LINES}`, Key.ENTER);
  await waitUntil(() => streamEnded(app), "the last line of the stream", 300000);
  return Date.now() - started;
}

async function switchWhileStreaming(app) {
  await app.driver.executeScript(switchProbe);
  await clickTab(app, 1);
  await app.driver.executeScript(`window.dispatchEvent(new CustomEvent("pimlet-event", { detail: { event: "menu-event", payload: "clear" } }))`);
  const streamer = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await waitForIdle(app, 1, 10000);
  const memory = sampleMemory();
  await streamer.sendKeys(PACED_STREAM, Key.ENTER);
  await waitUntil(async () => (await count(app, `${pane(1)} .msg-output`)) > 0, "the stream to begin", 10000);
  const times = [];
  let duringStream = 0;
  for (let click = 0; click < SWITCHES; click++) {
    const target = click % 2 === 0 ? 2 : 1;
    await clickTab(app, target);
    await waitUntil(async () => (await app.driver.executeScript("return window.__switch.paintedAt")) > 0, "the switch", 10000);
    const { clickAt, paintedAt } = await app.driver.executeScript("return window.__switch");
    times.push(paintedAt - clickAt);
    if (!(await streamEnded(app))) duringStream += 1;
  }
  await waitUntil(() => streamEnded(app), "the last line of the stream", 300000);
  await new Promise((r) => setTimeout(r, 1000));
  memory.stop();
  return { times, duringStream, peak: memory.peak };
}

const world = await startWorld();
try {
  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 60000 });
  await waitForWorkspace(app);
  const idle = appMemoryKb();

  progress(`Enter-to-output, ${LATENCY_RUNS} runs`);
  const latency = await enterToOutput(app);

  progress(`${STREAM_LINES} lines at full speed`);
  const fullSpeedMs = await fullSpeedStream(app);

  await (await app.driver.findElement(By.css(".tab-actions .icon-btn"))).click();
  await waitForWorkspace(app, 2);
  progress(`tab switches while ${STREAM_LINES} lines stream`);
  const streaming = await switchWhileStreaming(app);

  const rows = [
    ["Enter to output in the page, median of " + latency.length, `${median(latency).toFixed(1)} ms`, `p90 ${percentile(latency, 0.9).toFixed(1)} ms`],
    ["Tab switch to painted while streaming, median of " + streaming.times.length, `${median(streaming.times).toFixed(1)} ms`, `p90 ${percentile(streaming.times, 0.9).toFixed(1)} ms; ${streaming.duringStream} of them during the stream`],
    [`${STREAM_LINES} lines at full speed, Enter to the last line in the page`, `${(fullSpeedMs / 1000).toFixed(2)} s`, ""],
    ["App memory (PSS), idle with one tab", `${(idle.pss / 1024).toFixed(0)} MiB`, `${idle.processes} processes`],
    ["App memory (PSS), peak during the stream", `${(streaming.peak.pss / 1024).toFixed(0)} MiB`, `${streaming.peak.processes} processes`],
  ];
  const width = Math.max(...rows.map((row) => row[0].length));
  console.log("\nWorkspace benchmarks (real app, Xvfb)");
  for (const [what, figure, note] of rows) console.log(`  ${what.padEnd(width)}  ${figure.padStart(9)}  ${note}`);
} finally {
  await world.close();
}
