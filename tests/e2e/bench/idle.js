// What the app costs while nobody uses it, beside the floor program (build/native/webkit_floor,
// a bare GTK 3 + WebKitGTK page) in the same X server and run, with the desktop's default motion:
//  - the bridge round trip while the empty state shows (once its entrance has played);
//  - processor time of all the program's processes over 10 s doing nothing, window focused,
//    with the empty state and with a transcript;
//  - memory (PSS, all processes) idle with one tab, and with six tabs after `seq 1 200000` each;
//  - where the web process's memory goes, by kind of mapping, and what the backdrop blurs the
//    style sheet no longer asks for would add.
// Prints tables; asserts nothing.
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { cpuPercent, memoryKb, programProcesses } from "./process-tree.js";
import { median, roundTrip } from "./round-trip.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const binaries = {
  app: resolve(process.env.PIMLET_BINARY ?? join(repo, "build", "pimlet")),
  floor: resolve(process.env.PIMLET_FLOOR_BINARY ?? join(repo, "build", "native", "webkit_floor")),
};
const IDLE_MS = 10000;
const ROUND_TRIPS = 500;
const TABS = 6;

// WebDriver starts whatever the harness names; this launcher becomes the program in `target`.
const work = mkdtempSync(join(tmpdir(), "pimlet-bench-idle-"));
const launcher = join(work, "launch");
const targetFile = join(work, "target");
writeFileSync(launcher, `#!/bin/sh\nread -r target < "${targetFile}"\nexec "$target" "$@"\n`);
chmodSync(launcher, 0o755);
process.env.PIMLET_BINARY = launcher;
const { startWorld, waitUntil } = await import("../harness.js");
const { By, Key, addTabs, count, pane, waitForIdle, waitForWorkspace } = await import("../ui.js");

const progress = (text) => process.stderr.write(`bench-idle: ${text}\n`);
const settle = (ms) => new Promise((r) => setTimeout(r, ms));

async function launch(world, name) {
  writeFileSync(targetFile, binaries[name] + "\n");
  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 300000 });
  return app;
}

/** Kinds of mapping in a process's memory, in kB of PSS. */
function mappingsKb(pid) {
  const kinds = {};
  let kind = "other";
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (mapping) {
      const path = mapping[1];
      if (path === "[heap]") kind = "malloc heap";
      else if (path === "") kind = "anonymous (JS heap, bitmaps, layers)";
      else if (/\.(ttf|otf|ttc|woff2?)$/i.test(path)) kind = "font files";
      else if (/\.so(\.|$)/.test(path)) kind = "libraries";
      else if (/^\/(dev\/shm|memfd:)|^\/memfd:/.test(path)) kind = "shared memory (backing stores)";
      else if (/fontconfig|\.cache-\d+$/.test(path)) kind = "font caches";
      else kind = "other files";
      continue;
    }
    const pss = /^Pss:\s+(\d+)/.exec(line);
    if (pss) kinds[kind] = (kinds[kind] ?? 0) + Number(pss[1]);
  }
  return kinds;
}

function webProcess(name) {
  return programProcesses(binaries[name]).find((p) => p.name.startsWith("WebKitWebProces"));
}

const mib = (kb) => (kb / 1024).toFixed(0);

/** The machine's load averages (1, 5 and 15 minutes) when a figure was taken: a shared machine's figures mean little without them. */
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

// The elements that took a backdrop blur before the style sheet left it to overlays only.
const FORMER_BLURS = `.tab-bar, .sidebar, .send-bar-wrap, .glass-pill, .glass-surface, .card, .icon-btn,
  .send-input, .send-button-queue, .sb-history-search, .settings-theme-option, .sidebar-settings-btn,
  .tab-item.active { backdrop-filter: blur(12px) !important; }`;

// Nothing set in the environment: each program decides how it composites, as it would for a user.
const world = await startWorld({ compositingFromPrograms: true });
const figures = {};
try {
  progress("floor");
  const floor = await launch(world, "floor");
  await waitUntil(() => floor.driver.executeScript(`return document.documentElement.dataset.ready === "1"`), "the floor page");
  await settle(2000);
  figures.floorTrip = median((await roundTrip(floor, ROUND_TRIPS)).times);
  figures.floorTripLoad = load();
  figures.floorCpu = await cpuPercent(programProcesses(binaries.floor), IDLE_MS);
  figures.floorCpuLoad = load();
  figures.floorMemory = memoryKb(programProcesses(binaries.floor));
  const floorWeb = webProcess("floor");
  figures.floorWebKinds = floorWeb ? mappingsKb(floorWeb.pid) : {};

  progress("app, empty state");
  const app = await launch(world, "app");
  await waitForWorkspace(app);
  world.focusWindow("Pimlet");
  // The entrance and the few floats of the pack play out first; the page is then still.
  const started = Date.now();
  await waitUntil(
    async () => (await app.driver.executeScript(`return document.getAnimations().filter((a) => a.playState === "running").length`)) === 0,
    "the empty state to come to rest",
    60000,
  );
  figures.restAfterMs = Date.now() - started;
  await settle(1000);
  figures.appTrip = median((await roundTrip(app, ROUND_TRIPS)).times);
  figures.appTripLoad = load();
  figures.appCpuEmpty = await cpuPercent(programProcesses(binaries.app), IDLE_MS);
  figures.appCpuEmptyLoad = load();
  figures.appMemory = memoryKb(programProcesses(binaries.app));
  figures.appMemoryLoad = load();
  const appWeb = webProcess("app");
  figures.appWebKinds = appWeb ? mappingsKb(appWeb.pid) : {};

  progress("app, what the former backdrop blurs would add");
  await app.driver.executeScript(`const s = document.createElement("style"); s.id = "bench-blurs"; s.textContent = arguments[0]; document.head.append(s);`, FORMER_BLURS);
  await settle(3000);
  figures.withBlurs = memoryKb(programProcesses(binaries.app));
  figures.withBlursCpu = await cpuPercent(programProcesses(binaries.app), IDLE_MS);
  await app.driver.executeScript(`document.getElementById("bench-blurs").remove();`);
  await settle(3000);

  progress("app, transcript");
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await input.sendKeys("echo transcript shown", Key.ENTER);
  await waitUntil(async () => (await count(app, `${pane(1)} .msg-output`)) > 0, "the output");
  await waitForIdle(app, 1);
  // The composer keeps the focus; its caret stops blinking after GTK's ten idle seconds
  // (gtk-cursor-blink-timeout), and a user reading the transcript is past that.
  await settle(11000);
  figures.appCpuTranscript = await cpuPercent(programProcesses(binaries.app), IDLE_MS);
  figures.appCpuTranscriptLoad = load();

  progress(`app, ${TABS} tabs after seq 1 200000`);
  await addTabs(app, TABS);
  for (let position = 1; position <= TABS; position++) {
    const field = await app.driver.findElement(By.css(`${pane(position)} .send-input`));
    await field.sendKeys("seq 1 200000", Key.ENTER);
    await waitUntil(
      () =>
        app.driver.executeScript(
          `const outputs = document.querySelectorAll(arguments[0] + " .msg-output .msg-pre");
           const last = outputs[outputs.length - 1];
           return !!last && last.textContent.trimEnd().endsWith("\\n200000");`,
          pane(position),
        ),
      `the last line in pane ${position}`,
      300000,
    );
  }
  await settle(5000);
  figures.sixTabs = memoryKb(programProcesses(binaries.app));
  figures.sixTabsLoad = load();

  const rows = [
    ["bridge round trip, median of 500, empty state at rest (ms)", figures.appTrip.toFixed(3), figures.floorTrip.toFixed(3), (figures.appTrip / figures.floorTrip).toFixed(2), "<= 1.20", `${figures.appTripLoad} / ${figures.floorTripLoad}`],
    ["CPU doing nothing 10 s, empty state (% of a core)", figures.appCpuEmpty.toFixed(1), figures.floorCpu.toFixed(1), "", "<= 2", `${figures.appCpuEmptyLoad} / ${figures.floorCpuLoad}`],
    ["CPU doing nothing 10 s, transcript (% of a core)", figures.appCpuTranscript.toFixed(1), figures.floorCpu.toFixed(1), "", "<= 1", `${figures.appCpuTranscriptLoad} / ${figures.floorCpuLoad}`],
    ["memory idle, one tab (PSS MiB, all processes)", mib(figures.appMemory.total), mib(figures.floorMemory.total), (figures.appMemory.total / figures.floorMemory.total).toFixed(2), "<= 1.30", figures.appMemoryLoad],
    [`memory, ${TABS} tabs after seq 1 200000 each (PSS MiB)`, mib(figures.sixTabs.total), mib(figures.floorMemory.total), (figures.sixTabs.total / figures.floorMemory.total).toFixed(2), "<= 1.60", figures.sixTabsLoad],
  ];
  const header = ["", "app", "floor", "app/floor", "goal", "load (app / floor)"];
  const widths = header.map((_, i) => Math.max(...[header, ...rows].map((r) => String(r[i]).length)));
  console.log("\nIdle cost (real app beside the bare page, default motion, Xvfb, no GPU; CPU includes the tools the processes ran)");
  for (const r of [header, ...rows]) console.log("  " + r.map((c, i) => (i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]))).join("  "));
  console.log(`\n  the empty state came to rest ${(figures.restAfterMs / 1000).toFixed(1)} s after the page was drawn`);

  console.log("\nMemory by process (PSS MiB): app idle / app with 6 tabs / floor");
  const names = new Set([...Object.keys(figures.appMemory.byName), ...Object.keys(figures.floorMemory.byName)]);
  for (const name of names) {
    console.log(`  ${name.padEnd(18)} ${mib(figures.appMemory.byName[name] ?? 0).padStart(5)} ${mib(figures.sixTabs.byName[name] ?? 0).padStart(5)} ${mib(figures.floorMemory.byName[name] ?? 0).padStart(5)}`);
  }
  console.log("\nThe web process's memory by kind of mapping (PSS MiB): app idle / floor");
  const kinds = new Set([...Object.keys(figures.appWebKinds), ...Object.keys(figures.floorWebKinds)]);
  for (const kind of kinds) {
    console.log(`  ${kind.padEnd(38)} ${mib(figures.appWebKinds[kind] ?? 0).padStart(5)} ${mib(figures.floorWebKinds[kind] ?? 0).padStart(5)}`);
  }
  console.log(
    `\nBackdrop blurs on the bars, cards, pills and fields (as the style sheet had them): ` +
      `${mib(figures.withBlurs.total)} MiB against ${mib(figures.appMemory.total)} MiB without ` +
      `(${mib(figures.withBlurs.total - figures.appMemory.total)} MiB), CPU idle ${figures.withBlursCpu.toFixed(1)} % against ${figures.appCpuEmpty.toFixed(1)} %`,
  );
} finally {
  await world.close().catch(async () => {
    await settle(1000);
    await world.close().catch(() => {});
  });
  rmSync(work, { recursive: true, force: true });
}
