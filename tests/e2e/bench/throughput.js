// Output at full speed through the real app under Xvfb, each figure beside its floor or peer
// measured in the same run:
//  - `cat` of a 64 MiB log, a third of its lines coloured: from Enter in a tab's composer to the
//    log's last line painted in the page, and to `cat` exiting (the shell's stamp: the app has
//    read all but what the PTY holds), beside the same `cat` read from a bare PTY
//    (build/native/pty_floor) and run in Alacritty (see peer-terminal.js) with the tab's size;
//  - `seq 1 1000000; echo done`: Enter to "done" painted, beside the bare PTY, and Alacritty for
//    reference;
//  - tab switches while `yes` floods a tab: from a click on a tab item to that tab painted,
//    median of 20;
//  - Enter on `echo x` in a quiet tab to its output in the page while another tab floods with
//    `yes`, median of 25, beside the same with nothing else running.
// For the cat it also prints where the time went: the stages the page saw, and the processor time
// of the app's processes and threads. Prints tables; asserts nothing.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { appBinary, startWorld } from "../harness.js";
import { By, Key, addTabs, clickTab, pane, typeCommand, waitForIdle, waitForText, waitForWorkspace } from "../ui.js";
import { LOG_LAST_LINE, writeColouredLog } from "./coloured-log.js";
import { printTable, verdict } from "./goal-table.js";
import { clearTranscript, enterToLastLine, enterToOutput, tabSwitches } from "./page-probes.js";
import { inAlacritty } from "./peer-terminal.js";
import { cpuSecondsByName, programProcesses, threadSchedule } from "./process-tree.js";
import { barePtyMs } from "./pty-floor.js";
import { readStampMs, stampCommand } from "./shell-stamps.js";
import { median, quantile } from "./round-trip.js";

// PIMLET_BENCH_LOG_MIB shortens the cat for a trial; the table prints the size actually run.
const LOG_BYTES = Number(process.env.PIMLET_BENCH_LOG_MIB ?? 64) * 1024 * 1024;
const SEQ = "seq 1 1000000; echo done";
const SWITCHES = 20;
const LATENCY_RUNS = 25;
// The load of a shared machine drifts, so the app, the floor and the peer take turns.
const TURNS = 3;
const LIMIT_MS = 600000;

const progress = (text) => process.stderr.write(`bench-throughput: ${text}\n`);
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

/** The tab's terminal size as its shell sees it. */
async function tabSize(app, position) {
  await clickTab(app, position);
  await clearTranscript(app);
  await typeCommand(app, position, `echo "size $(stty size)"`);
  const text = await waitForText(app, `${pane(position)} .msg-output .msg-pre`, /size \d+ \d+/);
  await waitForIdle(app, position);
  const [, lines, columns] = /size (\d+) (\d+)/.exec(text);
  return { lines: Number(lines), columns: Number(columns) };
}

/** The app's processes and their threads: processor seconds used so far, and each thread's schedule. */
function processorTime() {
  const processes = programProcesses(resolve(appBinary));
  return {
    processes: cpuSecondsByName(processes),
    threads: Object.fromEntries(processes.map(({ pid, name }) => [name, threadSchedule(pid)])),
    at: performance.now(),
  };
}

/** What the processes and their threads spent between two readings of processorTime. */
function spentBetween(before, after) {
  const threads = {};
  for (const [process, named] of Object.entries(after.threads)) {
    threads[process] = Object.entries(named).map(([name, { running, waiting }]) => {
      const earlier = before.threads[process]?.[name] ?? { running: 0, waiting: 0 };
      return { name, running: running - earlier.running, waiting: waiting - earlier.waiting };
    });
  }
  const processes = Object.fromEntries(Object.entries(after.processes).map(([name, seconds]) => [name, seconds - (before.processes[name] ?? 0)]));
  return { wallMs: after.at - before.at, processes, threads };
}

/**
 * The cat in the tab at `position`: the page's stages, the shell's stamps, and the processor time
 * the app used from its Enter to the end painted.
 */
async function catInTab(app, position, log, work) {
  const command = `${stampCommand(`${work}/cat-start`)}; cat '${log}'; ${stampCommand(`${work}/cat-exit`)}`;
  let entered = null;
  let painted = null;
  const probe = await enterToLastLine(app, position, command, LOG_LAST_LINE, LIMIT_MS, {
    onEnter: () => (entered = processorTime()),
    onPainted: () => (painted = processorTime()),
  });
  return {
    ...probe,
    catStartAt: readStampMs(`${work}/cat-start`),
    catExitAt: readStampMs(`${work}/cat-exit`),
    cpu: spentBetween(entered, painted),
  };
}

/** Enter-to-output of `echo x` in tab 2 while `yes` floods tab 1, and tab switches meanwhile. */
async function whileYesFloods(app) {
  await clickTab(app, 1);
  await clearTranscript(app);
  await waitForIdle(app, 1, 10000);
  await (await app.driver.findElement(By.css(`${pane(1)} .send-input`))).sendKeys("yes", Key.ENTER);
  await waitForText(app, `${pane(1)} .msg-output .msg-pre`, "y\ny\ny", 10000);
  progress(`${SWITCHES} tab switches while yes floods`);
  const switches = await tabSwitches(app, SWITCHES);
  progress(`Enter-to-output in tab 2 while yes floods tab 1, ${LATENCY_RUNS} runs`);
  const latency = await enterToOutput(app, 2, LATENCY_RUNS);
  await clickTab(app, 1);
  await (await app.driver.findElement(By.css(`${pane(1)} .send-button-stop`))).click();
  await waitForIdle(app, 1, 30000);
  return { switches, latency };
}

const work = mkdtempSync(join(tmpdir(), "pimlet-bench-throughput-"));
const world = await startWorld();
try {
  const log = join(work, "app.log");
  progress(`writing ${LOG_BYTES >> 20} MiB of coloured log`);
  const written = writeColouredLog(log, LOG_BYTES);

  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 60000 });
  await waitForWorkspace(app);
  await addTabs(app, 2);
  const size = await tabSize(app, 1);

  progress(`Enter-to-output in tab 2 with nothing else running, ${LATENCY_RUNS} runs`);
  const quietLatency = await enterToOutput(app, 2, LATENCY_RUNS);

  const seq = [];
  for (let turn = 1; turn <= TURNS; turn++) {
    progress(`${SEQ}, turn ${turn} of ${TURNS}: the app, a bare PTY, Alacritty`);
    const probe = await enterToLastLine(app, 1, SEQ, "done", LIMIT_MS);
    seq.push({ probe, app: probe.paintedAt - probe.enterAt, floor: await barePtyMs(SEQ), peer: await inAlacritty(world, SEQ, size) });
  }

  const cats = [];
  for (let turn = 1; turn <= TURNS; turn++) {
    progress(`cat of the log (${written.lines} lines), turn ${turn} of ${TURNS}: the app, a bare PTY, Alacritty`);
    const inTab = await catInTab(app, 1, log, work);
    cats.push({ ...inTab, floor: await barePtyMs(`cat '${log}'`), peer: await inAlacritty(world, `cat '${log}'`, size) });
  }

  const flood = await whileYesFloods(app);

  const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
  const ms = (value) => `${value.toFixed(1)} ms`;
  const times = (value) => `${value.toFixed(2)}×`;
  const medianOf = (runs, figure) => median(runs.map(figure));
  const catShown = medianOf(cats, (run) => run.paintedAt - run.enterAt);
  const catRead = medianOf(cats, (run) => run.catExitAt - run.enterAt);
  const catPeerParsed = medianOf(cats, (run) => run.peer.parsedMs);
  const catPeerExited = medianOf(cats, (run) => run.peer.exitedMs);
  const catFloor = medianOf(cats, (run) => run.floor);
  const seqApp = medianOf(seq, (run) => run.app);
  const seqFloor = medianOf(seq, (run) => run.floor);
  const seqPeer = medianOf(seq, (run) => run.peer.parsedMs);
  const switchMedian = median(flood.switches);
  const quietMedian = median(quietLatency);
  const floodMedian = median(flood.latency);
  const rows = [
    [`cat ${LOG_BYTES >> 20} MiB log, a third coloured: Enter to last line painted`, s(catShown), `Alacritty ${s(catPeerParsed)}`, times(catShown / catPeerParsed), "≤ 1× Alacritty", verdict(catShown <= catPeerParsed)],
    [`  Enter to cat's exit (the app has read it all)`, s(catRead), `Alacritty ${s(catPeerExited)}`, times(catRead / catPeerExited), "", ""],
    [`  the same cat read from a bare PTY`, "", `floor ${s(catFloor)}`, times(catShown / catFloor), "", ""],
    [`${SEQ}: Enter to "done" painted`, s(seqApp), `floor ${s(seqFloor)}`, times(seqApp / seqFloor), "≤ 1.1× floor", verdict(seqApp <= 1.1 * seqFloor)],
    [`  the same in Alacritty (for reference)`, "", `Alacritty ${s(seqPeer)}`, times(seqApp / seqPeer), "", ""],
    [`tab switch to painted while yes floods, median of ${flood.switches.length}`, ms(switchMedian), `p90 ${ms(quantile(flood.switches, 0.9))}`, "", "≤ 50 ms", verdict(switchMedian <= 50)],
    [`Enter to output, quiet tab beside a yes flood, median of ${flood.latency.length}`, ms(floodMedian), `no flood ${ms(quietMedian)}`, times(floodMedian / quietMedian), "≤ 2× no flood", verdict(floodMedian <= 2 * quietMedian)],
  ];
  printTable(
    `Throughput and floods (real app, Xvfb; tab and Alacritty ${size.columns}×${size.lines}; medians of ${TURNS} turns; load ${load()})`,
    ["", "app", "floor / peer", "ratio", "goal", ""],
    rows,
  );

  const turnHeader = ["", ...cats.map((_, i) => `turn ${i + 1}`)];
  const stage = (name, from, to) => [name, ...cats.map((run) => s(to(run) - from(run)))];
  printTable(`Where the cat's time went in the app, each turn (epoch clock; the cat's stamps are the shell's)`, turnHeader, [
    stage("Enter to cat started (keys to the shell)", (run) => run.enterAt, (run) => run.catStartAt),
    stage("cat started to exited (the app reading the PTY)", (run) => run.catStartAt, (run) => run.catExitAt),
    stage("cat exited to the last line's bytes in the page", (run) => run.catExitAt, (run) => run.arrivedAt),
    stage("bytes in the page to the line in the transcript", (run) => run.arrivedAt, (run) => run.shownAt),
    stage("in the transcript to painted", (run) => run.shownAt, (run) => run.paintedAt),
    ["Alacritty: cat exited to its output parsed", ...cats.map((run) => s(run.peer.parsedMs - run.peer.exitedMs))],
  ]);
  const spent = cats.at(-1).cpu;
  console.log(`\n  the app's processor time in the last turn, Enter to the end painted (${s(spent.wallMs)}), by process, and its busiest threads' time run / waited for a processor:`);
  for (const [name, seconds] of Object.entries(spent.processes)) {
    const threads = (spent.threads[name] ?? [])
      .filter((thread) => thread.running >= 0.05)
      .sort((a, b) => b.running - a.running)
      .map((thread) => `${thread.name} ${thread.running.toFixed(2)} / ${thread.waiting.toFixed(2)} s`);
    console.log(`    ${name.padEnd(16)} ${seconds.toFixed(2).padStart(6)} s   ${threads.join(", ")}`);
  }
  const seqStage = (name, figure) => [name, ...seq.map((run) => s(figure(run)))];
  printTable(`${SEQ}, each turn`, ["", ...seq.map((_, i) => `turn ${i + 1}`)], [
    seqStage("app: Enter to the last bytes in the page", (run) => run.probe.arrivedAt - run.probe.enterAt),
    seqStage("app: Enter to \"done\" in the transcript", (run) => run.probe.shownAt - run.probe.enterAt),
    seqStage("app: Enter to \"done\" painted", (run) => run.app),
    seqStage("bare PTY", (run) => run.floor),
    seqStage("Alacritty: start to output parsed", (run) => run.peer.parsedMs),
  ]);
  console.log("");
  console.log(`  tab switches (ms): ${flood.switches.map((value) => value.toFixed(0)).join(", ")}`);
} finally {
  await world.close();
  rmSync(work, { recursive: true, force: true });
}
