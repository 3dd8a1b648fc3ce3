// The desktop host's benchmarks: bridge round trip, native-to-page event throughput and cold
// start of the app, each beside the same figure for the floor program (build/native/webkit_floor,
// a bare GTK 3 + WebKitGTK page whose message handler answers on the main thread and does
// nothing else), measured the same way in the same X server and WebDriver session.
// Prints a table; asserts nothing.
//
// Both programs run with the desktop asking for less motion (GTK's gtk-enable-animations), so the
// figures are the host's and not those of the app page's endless decoration, which without a GPU
// makes every reply wait for a repaint. One run with the motion on shows that cost beside them.
import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { pageCall } from "../support/page-call.js";
import { median, quantile, roundTrip } from "./round-trip.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const appBinary = process.env.PIMLET_BINARY ?? join(repo, "build", "pimlet");
const floorBinary = process.env.PIMLET_FLOOR_BINARY ?? join(repo, "build", "native", "webkit_floor");

const ROUND_TRIPS = 2000;
const FILE_BYTES = 64 * 1024 * 1024;
const FLOOR_EVENT_BYTES = 64 * 1024;
// Like the app, the floor does not wait for one event's script before sending the next; a
// smaller number here keeps only that many queued (which measured slower).
const FLOOR_INFLIGHT = Number(process.env.PIMLET_FLOOR_INFLIGHT ?? FILE_BYTES / FLOOR_EVENT_BYTES);
const COLD_STARTS = 5;
const ROUND_TRIPS_WITH_MOTION = 500;
// The load of a shared machine drifts, so the two programs take turns, a share of each figure
// per turn.
const TURNS = 4;
const SENTINEL = "BENCH_DONE";

// WebDriver starts whatever the harness names; this launcher notes the exec time and then
// becomes the program written in `target`, so both programs start the same way.
const work = mkdtempSync(join(tmpdir(), "pimlet-bench-"));
const launcher = join(work, "launch");
const targetFile = join(work, "target");
const stampFile = join(work, "exec-stamp");
writeFileSync(
  launcher,
  `#!/bin/sh\ndate +%s%N > "${stampFile}"\nread -r target < "${targetFile}"\nexec "$target" "$@"\n`,
);
chmodSync(launcher, 0o755);
process.env.PIMLET_BINARY = launcher;
const { startWorld } = await import("../harness.js");

const programs = {
  app: { binary: appBinary, ready: `document.querySelector("[data-window-role]") !== null` },
  floor: { binary: floorBinary, ready: `document.documentElement.dataset.ready === "1"` },
};

const progress = (text) => process.stderr.write(`bench-host: ${text}\n`);

// A step that hangs (a lost reply, a stuck driver) fails the run and says which step it was.
function withDeadline(promise, ms, what) {
  let timer;
  const expired = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${what} took longer than ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

async function launch(world, name) {
  writeFileSync(targetFile, programs[name].binary + "\n");
  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 300000 });
  return app;
}

// Milliseconds from exec to the first poll that finds the page's script has run.
async function coldStart(world, name) {
  const app = await launch(world, name);
  const check = `return document.readyState === "complete" && ${programs[name].ready};`;
  const deadline = Date.now() + 60000;
  while (!(await app.driver.executeScript(check))) {
    if (Date.now() > deadline) throw new Error(`the ${name} page never became ready`);
  }
  const readyAt = Date.now();
  const execAt = Number(BigInt(readFileSync(stampFile, "utf8").trim()) / 1000000n);
  return readyAt - execAt;
}

// Counts the characters of "pty-output" payloads for one id that reach a listener in the page.
function installCounter(app, id, finished) {
  return app.driver.executeScript(
    `const id = arguments[0];
     const counter = (window.__benchCounter = { chars: 0, tail: "", done: false, t0: 0, t1: 0 });
     window.addEventListener("pimlet-event", (e) => {
       const { event, payload } = e.detail;
       if (event !== "pty-output" || payload.id !== id || counter.done) return;
       counter.chars += payload.data.length;
       // The app's terminals stop reading once a megabyte is unacknowledged; the tab manager
       // acknowledges what it parses, and this listener stands in for it.
       if (payload.bytes > 0) ${pageCall}("ack_output", { id, bytes: payload.bytes });
       counter.tail = (counter.tail + payload.data.slice(-1024)).slice(-1024);
       if (${finished}) { counter.t1 = performance.now(); counter.done = true; }
     });`,
    id,
  );
}

// Runs `start` in the page with the count at zero, then waits until the counter is done.
async function timeOutput(app, start, limitMs = 300000) {
  await app.driver.executeScript(
    `Object.assign(window.__benchCounter, { chars: 0, tail: "", t0: performance.now() }); ${start}`,
  );
  const deadline = Date.now() + limitMs;
  for (;;) {
    await new Promise((r) => setTimeout(r, 100));
    const counter = await app.driver.executeScript("return window.__benchCounter;");
    if (counter.done) return { chars: counter.chars, ms: counter.t1 - counter.t0 };
    if (Date.now() > deadline) throw new Error(`output stopped at ${counter.chars} characters`);
  }
}

async function appThroughput(app, file) {
  const created = await app.call("create_terminal");
  if (!created.ok) throw new Error(`create_terminal: ${JSON.stringify(created)}`);
  const id = created.ok;
  await installCounter(app, id, `counter.tail.includes("${SENTINEL}")`);
  // The shell's start-up output settles first (its prompt may also have come before the
  // counter was there).
  let seen = -1;
  for (let polls = 0; polls < 40; polls++) {
    await new Promise((r) => setTimeout(r, 500));
    const chars = await app.driver.executeScript("return window.__benchCounter.chars;");
    if (chars === seen && (chars > 0 || polls >= 3)) break;
    seen = chars;
  }
  // The typed line echoes BENCH''_DONE, so only the command's own output ends the count.
  const command = `cat '${file}'; echo BENCH''_DONE\n`;
  const result = await timeOutput(
    app,
    `${pageCall}("write_terminal", ${JSON.stringify({ id, data: command })});`,
  );
  await app.call("close_terminal", { id });
  return result;
}

async function floorThroughput(app) {
  const count = FILE_BYTES / FLOOR_EVENT_BYTES;
  await installCounter(app, "floor", `counter.chars >= ${count * FLOOR_EVENT_BYTES}`);
  return timeOutput(
    app,
    `${pageCall}("floor.push", { count: ${count}, size: ${FLOOR_EVENT_BYTES}, inflight: ${FLOOR_INFLIGHT} });`,
  );
}

// `cat` of the file on a PTY read in a tight loop, nothing else in between.
function barePtyRate(file) {
  const script = `
import os, pty, sys, time
start = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.execvp("cat", ["cat", sys.argv[1]])
total = 0
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    total += len(chunk)
os.waitpid(pid, 0)
print(total, time.monotonic() - start)
`;
  const [bytes, seconds] = execFileSync("python3", ["-c", script, file]).toString().trim().split(" ").map(Number);
  return bytes / 1e6 / seconds;
}

function writeTextFile(path) {
  const line = "the quick brown fox jumps over the lazy dog while the build runs on and on....\n";
  const block = line.repeat(Math.ceil((1024 * 1024) / line.length)).slice(0, 1024 * 1024);
  const whole = Buffer.from(block.repeat(FILE_BYTES / block.length));
  writeFileSync(path, whole);
}


function table(rows) {
  const header = ["", "app", "floor", "app/floor", "goal"];
  const cells = [header, ...rows];
  const widths = header.map((_, i) => Math.max(...cells.map((r) => String(r[i] ?? "").length)));
  return cells
    .map((r) => r.map((c, i) => (i === 0 ? String(c ?? "").padEnd(widths[i]) : String(c ?? "").padStart(widths[i]))).join("  "))
    .join("\n");
}

const world = await startWorld();
try {
  const file = join(world.home, "bench-64MiB.txt");
  writeTextFile(file);
  world.setDesktopMotion(false);

  const starts = { app: [], floor: [] };
  for (let i = 0; i < COLD_STARTS; i++) {
    for (const name of ["floor", "app"]) {
      progress(`cold start ${i + 1}/${COLD_STARTS}: ${name}`);
      starts[name].push(await withDeadline(coldStart(world, name), 120000, `cold start of ${name}`));
    }
  }

  const trips = { app: { times: [], backToBackMs: 0 }, floor: { times: [], backToBackMs: 0 } };
  const flows = { app: { chars: 0, ms: 0 }, floor: { chars: 0, ms: 0 } };
  for (let turn = 0; turn < TURNS; turn++) {
    for (const name of ["floor", "app"]) {
      progress(`turn ${turn + 1}/${TURNS}: ${name}, round trips`);
      const session = await withDeadline(launch(world, name), 120000, `start of ${name}`);
      const trip = await withDeadline(roundTrip(session, ROUND_TRIPS / TURNS), 120000, `round trips in ${name}`);
      progress(`turn ${turn + 1}/${TURNS}: ${name}, events`);
      trips[name].times.push(...trip.times);
      trips[name].backToBackMs += trip.backToBackMs;
      const flow = await withDeadline(
        name === "app" ? appThroughput(session, file) : floorThroughput(session),
        300000,
        `events in ${name}`,
      );
      flows[name].chars += flow.chars;
      flows[name].ms += flow.ms;
    }
  }
  progress("app with motion on, round trips");
  world.setDesktopMotion(true);
  const moving = await withDeadline(launch(world, "app"), 120000, "start of app with motion on");
  const movingTrip = await withDeadline(roundTrip(moving, ROUND_TRIPS_WITH_MOTION), 120000, "round trips with motion on");
  progress("bare PTY read");
  const bare = barePtyRate(file);
  const summary = (trip) => ({
    median: median(trip.times),
    p99: quantile(trip.times, 0.99),
    mean: trip.backToBackMs / trip.times.length,
  });
  const appTrip = summary(trips.app);
  const floorTrip = summary(trips.floor);
  const appFlow = flows.app;
  const floorFlow = flows.floor;

  const mbps = (flow) => flow.chars / 1e6 / (flow.ms / 1000);
  const seconds = (ms) => ms / 1000;
  const row = (label, app, floor, digits, goal = "") => [
    label,
    app.toFixed(digits),
    floor.toFixed(digits),
    (app / floor).toFixed(2),
    goal,
  ];
  console.log(
    table([
      row("bridge round trip, median of 2,000 (ms)", appTrip.median, floorTrip.median, 3, "<= 1.10"),
      row("bridge round trip, p99 of 2,000 (ms)", appTrip.p99, floorTrip.p99, 3),
      row("bridge round trip, mean of 2,000 back to back (ms)", appTrip.mean, floorTrip.mean, 3),
      row(
        `  median of ${ROUND_TRIPS_WITH_MOTION} with motion on, right after start while the pack floats (ms)`,
        median(movingTrip.times),
        floorTrip.median,
        3,
      ),
      row(`pty-output reaching the page, cat of 64 MiB, ${TURNS} runs (MB/s)`, mbps(appFlow), mbps(floorFlow), 1, ">= 0.80"),
      row("  the same against a bare PTY read of that cat (MB/s)", mbps(appFlow), bare, 1),
      row("cold start, exec to page ready, median of 5 (s)", seconds(median(starts.app)), seconds(median(starts.floor)), 3, "<= 1.15"),
    ]),
  );
  const list = (values) => values.map((v) => seconds(v).toFixed(3)).join(" ");
  console.log(
    `\nfloor events: ${FLOOR_EVENT_BYTES / 1024} KiB, at most ${FLOOR_INFLIGHT} of them queued at once; MB = 10^6 characters of payload` +
      `\ncold starts (s): app ${list(starts.app)}; floor ${list(starts.floor)}`,
  );
} catch (error) {
  console.error(`bench-host: ${error.stack ?? error}\n${world.log().slice(-2000)}`);
  process.exitCode = 1;
} finally {
  // A program that is still exiting may write into HOME while it is removed; try once more.
  await world.close().catch(async () => {
    await new Promise((r) => setTimeout(r, 1000));
    await world.close().catch(() => {});
  });
  rmSync(work, { recursive: true, force: true });
}
