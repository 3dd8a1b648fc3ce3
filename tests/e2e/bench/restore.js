// Kept transcripts, measured in the real app under Xvfb:
//  - start-up with 12 tabs (six in each window) each keeping 5,000 rows, from launch to every
//    window showing every tab's restored transcript, beside the same start with nothing kept,
//    median of five runs each, taken in turn;
//  - a tab whose agent streams (a printing loop, ~150 lines a second) over a kept transcript
//    of 5,000 rows, so that each save writes them all: the page's frames, as the gaps between
//    requestAnimationFrame callbacks, while transcripts are kept and, in turn in the same run,
//    while they are not; and which of the app's threads wrote the files, from a trace of its renames.
// Prints a table; asserts nothing.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startWorld, waitUntil } from "../harness.js";
import { By, Key, pane, waitForIdle, waitForWorkspace } from "../ui.js";

const RUNS = Number(process.env.PIMLET_BENCH_RESTORE_RUNS ?? 5);
const TABS = 12;
const ROWS = 5000;
const STREAM_SECONDS = Number(process.env.PIMLET_BENCH_STREAM_SECONDS ?? 20);
const REFRESH_MS = 1000 / 60;
const STREAM = `for ((i = 0; ; i++)); do echo "agent line $i $RANDOM $RANDOM"; sleep 0.005; done`;

const progress = (text) => process.stderr.write(`bench-restore: ${text}\n`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

const tabId = (index) => `cccccccc-0000-4000-8000-${String(index).padStart(12, "0")}`;

/** 5,000 rows of a tab's work: commands of 100 rows each, some of them coloured. */
function keptTranscript(index) {
  const messages = [];
  for (let command = 0; command < ROWS / 101; command++) {
    messages.push({ kind: "command", text: `make step-${command}`, timestamp: 1_700_000_000_000 + command });
    const rows = [];
    for (let row = 0; row < 100; row++) {
      const text = `tab ${index} step ${command} row ${row}: compiling module_${row}.c with the usual flags and warnings`;
      rows.push(row % 10 === 0 ? [text, [0, "color:#00cc00;font-weight:bold", 8, ""]] : text);
    }
    messages.push({ kind: "output", rows, timestamp: 1_700_000_000_000 + command, exitStatus: command % 7 === 0 ? 2 : undefined });
  }
  return JSON.stringify({ version: 1, savedAt: 1_700_000_000_000, messages });
}

function seed(world, { kept, tabs = TABS }) {
  const folder = join(world.dataDir, "transcripts");
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  const records = Array.from({ length: tabs }, (_, order) => ({
    id: tabId(order + 1),
    name: `Agent ${order + 1}`,
    color: "#f995c1",
    emoji: "🤖",
    emojiLocked: false,
    cwd: "~",
    order,
  }));
  writeFileSync(join(world.dataDir, "sessions.json"), JSON.stringify({ version: 1, tabs: records, activeTabId: records[0].id }), { mode: 0o600 });
  if (kept) for (const record of records) writeFileSync(join(folder, `${record.id}.json`), keptTranscript(record.order + 1), { mode: 0o600 });
}

const shownProbe = `return [document.querySelectorAll(".grid-pane").length, document.querySelectorAll(".msg-restored").length]`;

/** Launch to both windows showing six panes each and, when kept, six restored transcripts each. */
async function launchToShown(kept) {
  const world = await startWorld();
  try {
    seed(world, { kept });
    const started = performance.now();
    const app = await world.launch();
    const shown = async () => {
      const [panes, restored] = await app.driver.executeScript(shownProbe);
      return panes === 6 && (!kept || restored === 6);
    };
    await waitUntil(shown, "the main window's tabs", 120000);
    await app.waitForWindowCount(2, 60000);
    await app.switchToLabel("overflow");
    await waitUntil(shown, "the overflow window's tabs", 120000);
    return performance.now() - started;
  } finally {
    await world.close();
  }
}

// Records the gaps between animation frames while window.__frames.on is set.
const frameProbe = `
  const frames = (window.__frames = { on: false, gaps: [], last: 0 });
  const tick = (now) => {
    if (frames.on && frames.last > 0) frames.gaps.push(now - frames.last);
    frames.last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

async function framesFor(app, seconds) {
  await app.driver.executeScript("window.__frames.gaps = []; window.__frames.last = 0; window.__frames.on = true;");
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return app.driver.executeScript("window.__frames.on = false; return window.__frames.gaps;");
}

/** The app's UI process (the one whose HOME is the world's) and the WebKit processes under it. */
function appProcesses(world) {
  const table = readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .flatMap((entry) => {
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
        const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
        const command = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
        const environ = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
        return [{ pid: Number(entry), parent, command: command[0], ours: environ.includes(`HOME=${world.home}`) }];
      } catch {
        return []; // gone meanwhile
      }
    });
  const ui = table.find((p) => p.ours && p.command.endsWith("/pimlet"));
  if (!ui) return null;
  return { ui: ui.pid, pages: table.filter((p) => p.parent === ui.pid && /WebKitWebProcess/.test(p.command)).map((p) => p.pid) };
}

/** Traces the renames (every save ends in one) of the app's and its pages' threads until stopped. */
function traceRenames(processes) {
  const targets = [processes.ui, ...processes.pages].flatMap((pid) => ["-p", String(pid)]);
  const tracer = spawn("strace", ["-f", "-qq", "-e", "trace=rename,renameat,renameat2", ...targets], { stdio: ["ignore", "ignore", "pipe"] });
  let text = "";
  tracer.stderr.on("data", (chunk) => (text += chunk));
  return {
    ready: new Promise((resolve) => setTimeout(resolve, 500)),
    stop: () =>
      new Promise((resolve) => {
        tracer.on("exit", () => resolve(text));
        tracer.kill("SIGINT");
      }),
  };
}

/** The transcript saves in a trace, by the thread that made them. */
function savesByThread(processes, trace) {
  const threads = new Map();
  for (const line of trace.split("\n")) {
    if (!line.includes("/transcripts/") || !/= 0$/.test(line.trim())) continue;
    const tid = Number(/^\[pid\s+(\d+)\]/.exec(line)?.[1] ?? processes.ui);
    let name = "a thread gone since";
    if (tid === processes.ui) name = "GTK main thread";
    else if (processes.pages.some((page) => tid === page || existsSync(`/proc/${page}/task/${tid}`))) name = "the page's process";
    else if (existsSync(`/proc/${processes.ui}/task/${tid}`)) name = readFileSync(`/proc/${processes.ui}/task/${tid}/comm`, "utf8").trim();
    threads.set(name, (threads.get(name) ?? 0) + 1);
  }
  return threads;
}

async function whileStreaming() {
  const world = await startWorld();
  try {
    seed(world, { kept: true, tabs: 1 });
    const app = await world.launch();
    await app.driver.manage().setTimeouts({ script: 60000 });
    await waitForWorkspace(app);
    await waitUntil(async () => (await app.driver.executeScript(shownProbe))[1] === 1, "the restored transcript", 60000);
    await waitForIdle(app, 1, 20000);
    await app.driver.executeScript(frameProbe);
    const processes = appProcesses(world);
    const tracer = existsSync("/usr/bin/strace") && processes ? traceRenames(processes) : null;
    await tracer?.ready;
    const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
    await input.sendKeys(STREAM, Key.ENTER);
    await waitUntil(async () => (await app.driver.executeScript(`return document.querySelector(arguments[0]).textContent.includes("agent line")`, pane(1))), "the stream", 20000);
    // Taken in turn, a quarter of the time each, so that neither gets the stream's first seconds alone.
    const kept = [];
    const unkept = [];
    for (let turn = 0; turn < 4; turn++) {
      const keep = turn % 2 === 0;
      await app.call("shell.events.emit", { event: "pimlet:keep-transcripts-changed", payload: { keep, source: "bench" } });
      progress(`frames for ${STREAM_SECONDS / 4} s while transcripts are ${keep ? "" : "not "}kept`);
      (keep ? kept : unkept).push(...(await framesFor(app, STREAM_SECONDS / 4)));
    }
    const trace = tracer ? await tracer.stop() : null;
    await (await app.driver.findElement(By.css(`${pane(1)} .send-button-stop`))).click();
    return { kept, unkept, saves: trace === null ? null : savesByThread(processes, trace) };
  } finally {
    await world.close();
  }
}

const startups = { kept: [], empty: [] };
for (let run = 1; run <= RUNS; run++) {
  progress(`start-up ${run} of ${RUNS}: ${TABS} tabs keeping ${ROWS} rows each, and with nothing kept`);
  startups.kept.push(await launchToShown(true));
  startups.empty.push(await launchToShown(false));
}
progress("a tab streaming while its transcript is kept");
const stream = await whileStreaming();

const keptMs = median(startups.kept);
const emptyMs = median(startups.empty);
const verdict = (met) => (met ? "met" : "MISSED");
const frameRow = (label, gaps) => [
  label,
  `${Math.max(...gaps).toFixed(1)} ms`,
  `longest rAF gap; p99 ${percentile(gaps, 0.99).toFixed(1)} ms, median ${median(gaps).toFixed(1)} ms, ${gaps.filter((gap) => gap > REFRESH_MS + 1).length} of ${gaps.length} over ${REFRESH_MS.toFixed(1)} ms`,
];
const offThread = (stream.saves?.get("GTK main thread") ?? 0) + (stream.saves?.get("the page's process") ?? 0);
const savesText = stream.saves === null ? "not traced (strace missing)" : [...stream.saves].map(([thread, saves]) => `${saves} on ${thread}`).join(", ") || "none seen";
const rows = [
  [`Launch to every transcript shown, ${TABS} tabs × ${ROWS} rows, median of ${RUNS}`, `${(keptMs / 1000).toFixed(2)} s`, `${(keptMs / emptyMs).toFixed(2)}× the start with nothing kept (goal ≤ 1.2×): ${verdict(keptMs / emptyMs <= 1.2)}`],
  [`Launch to every tab shown, nothing kept, median of ${RUNS}`, `${(emptyMs / 1000).toFixed(2)} s`, ""],
  frameRow("Frames while a streaming tab's 5,000 rows are kept", stream.kept),
  ["", "", `goal: no frame longer than 16 ms, a gap of one 60 Hz refresh (${REFRESH_MS.toFixed(1)} ms) at most: ${verdict(Math.max(...stream.kept) <= REFRESH_MS + 1)}`],
  frameRow("Frames while the same tab streams, nothing kept", stream.unkept),
  ["Transcript writes during the stream, by thread", `${[...(stream.saves?.values() ?? [])].reduce((a, b) => a + b, 0)}`, `${savesText} (goal: none on the GTK main thread, none in the page's process): ${verdict(stream.saves !== null && offThread === 0 && stream.saves.size > 0)}`],
];
const width = Math.max(...rows.map((row) => row[0].length));
console.log("\nRestore benchmarks (real app, Xvfb)");
for (const [what, figure, note] of rows) console.log(`  ${what.padEnd(width)}  ${figure.padStart(9)}  ${note}`);
