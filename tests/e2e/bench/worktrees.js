// Worktree tabs in the real app under Xvfb, on a repository of 10,000 committed files:
//  - a new worktree tab: from the Enter in the New Tab in Worktree dialog to the tab ready. The
//    shell's first prompt is not in the page (the transcript leaves the banner and first prompt
//    out, the live screen is hidden, and the cwd the prompt reports is the one the pane already
//    shows), so "ready" is the later of two moments: the page painted the new pane (the second
//    animation frame after a pane shows the worktree's folder with its composer) and the shell
//    ran its first prompt command (stamped with $EPOCHREALTIME from a ~/.bash_profile written
//    here, read by the login bash the tab starts, just before bash draws the prompt). Both are
//    on the epoch clock, the page's through performance.timeOrigin. Median of 5;
//  - the Changes view of one file with 5,000 changed lines: from the click on the file to the
//    second animation frame after the diff's rows are in the page (the diff shows its first 400
//    lines until unfolded), timed in the page, median of 5.
// Prints a table; asserts nothing.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startWorld, waitUntil } from "../harness.js";
import { median } from "./round-trip.js";
import { By, Key, count, fillWorktreeDialog, openChangesPage, waitForSelector, waitForWorkspace } from "../ui.js";

const FILES = 10000;
const DIFF_LINES = 5000;
const RUNS = 5;

const progress = (text) => process.stderr.write(`bench-worktrees: ${text}\n`);
const git = (cwd, ...args) => execFileSync("git", args, { cwd, encoding: "utf8", maxBuffer: 64 << 20 });

/** HOME gets a git identity, a repository of FILES committed files (one of DIFF_LINES lines), and a shell that stamps its first prompt. */
function prepare(world) {
  writeFileSync(join(world.home, ".gitconfig"), "[user]\n\tname = Bench\n\temail = bench@example.com\n");
  const stamps = join(world.home, "first-prompts");
  mkdirSync(stamps);
  writeFileSync(
    join(world.home, ".bash_profile"),
    `__bench_first_prompt() { [[ -n "\${__bench_stamped-}" ]] && return; __bench_stamped=1; printf '%s\\n' "$EPOCHREALTIME" > "${stamps}/\${PWD##*/}"; }\n` +
      `PROMPT_COMMAND=__bench_first_prompt\n`,
  );
  const repo = join(world.home, "big");
  mkdirSync(repo);
  git(repo, "init", "-q", "-b", "main");
  for (let dir = 0; dir < FILES / 100; dir++) {
    mkdirSync(join(repo, `d${dir}`));
    for (let file = 0; file < 100; file++) writeFileSync(join(repo, `d${dir}`, `f${file}.txt`), `file ${dir}/${file}\n`);
  }
  writeFileSync(join(repo, "d0", "f0.txt"), Array.from({ length: DIFF_LINES }, (_, i) => `line ${i}`).join("\n") + "\n");
  git(repo, "add", "-A");
  git(repo, "commit", "-q", "-m", "start");
  return { repo, stamps };
}

// Notes the time of the Enter in the dialog's name field and of the second animation frame after
// a pane shows the worktree (its folder ends in the name) with its composer.
const createProbe = `
  const name = arguments[0];
  const probe = (window.__create = { enterAt: 0, paintedAt: 0 });
  const field = document.querySelector(".worktree-name");
  field.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" || probe.enterAt) return;
    probe.enterAt = performance.timeOrigin + performance.now();
    const shown = () => [...document.querySelectorAll(".grid-pane")].some(
      (p) => p.querySelector(".pane-status .pane-status-text")?.textContent.endsWith("/" + name) && p.querySelector(".send-input"));
    const check = () => {
      if (shown()) requestAnimationFrame(() => requestAnimationFrame(() => { probe.paintedAt = performance.timeOrigin + performance.now(); }));
      else setTimeout(check, 0);
    };
    check();
  }, true);`;

async function createTab(app, repo, stamps, name) {
  const panes = await count(app, ".grid-pane");
  await fillWorktreeDialog(app, repo, name);
  await app.driver.executeScript(createProbe, name);
  await (await app.driver.findElement(By.css(".worktree-name"))).sendKeys(Key.ENTER);
  await waitUntil(async () => (await count(app, ".grid-pane")) > panes, `the tab of worktree ${name}`, 60000);
  const stamp = join(stamps, name);
  await waitUntil(() => existsSync(stamp) && readFileSync(stamp, "utf8").trim() !== "", `the first prompt in ${name}`, 60000);
  await waitUntil(() => app.driver.executeScript("return window.__create.paintedAt > 0"), `the pane of ${name} painted`, 60000);
  const { enterAt, paintedAt } = await app.driver.executeScript("return window.__create");
  const promptAt = Number(readFileSync(stamp, "utf8").trim()) * 1000;
  return { pane: paintedAt - enterAt, prompt: promptAt - enterAt, ready: Math.max(paintedAt, promptAt) - enterAt };
}

// Notes the time of a click on a changed file and of the second animation frame after the diff's
// rows are in the page.
const diffProbe = `
  const probe = (window.__diff = { clickAt: 0, paintedAt: 0 });
  document.addEventListener("mousedown", (e) => {
    if (!e.target.closest(".changes-file") || document.querySelector(".diff-view")) return;
    probe.clickAt = performance.now();
    probe.paintedAt = 0;
    const check = () => {
      if (document.querySelector(".diff-view .diff-line")) requestAnimationFrame(() => requestAnimationFrame(() => { probe.paintedAt = performance.now(); }));
      else setTimeout(check, 0);
    };
    check();
  }, true);`;

async function openDiff(app) {
  const file = await waitForSelector(app, ".changes-file");
  await file.click();
  await waitUntil(() => app.driver.executeScript("return window.__diff.paintedAt > 0"), "the diff painted", 60000);
  const { clickAt, paintedAt } = await app.driver.executeScript("return window.__diff");
  // The second click folds the file away again, ready for the next run.
  await (await app.driver.findElement(By.css(".changes-file"))).click();
  await waitUntil(async () => (await count(app, ".diff-view")) === 0, "the diff closed", 20000);
  return paintedAt - clickAt;
}

const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const world = await startWorld();
try {
  progress(`a repository of ${FILES} files`);
  const { repo, stamps } = prepare(world);
  const app = await world.launch();
  await app.driver.manage().setTimeouts({ script: 120000 });
  await waitForWorkspace(app);

  const creations = [];
  for (let run = 1; run <= RUNS; run++) {
    progress(`worktree tab ${run}`);
    creations.push(await createTab(app, repo, stamps, `bench-${run}`));
  }
  const createLoad = load();

  // The last tab made is the active one; its worktree gets the changed file.
  const worktree = git(repo, "worktree", "list", "--porcelain")
    .split("\n")
    .filter((line) => line.startsWith("worktree "))
    .map((line) => line.slice("worktree ".length))
    .find((folder) => folder.endsWith(`/bench-${RUNS}`));
  writeFileSync(join(worktree, "d0", "f0.txt"), Array.from({ length: DIFF_LINES }, (_, i) => `changed ${i}`).join("\n") + "\n");
  await openChangesPage(app);
  await waitUntil(async () => (await count(app, ".changes-file")) > 0, "the changed file listed", 30000);
  await app.driver.executeScript(diffProbe);
  await openDiff(app);
  const diffs = [];
  for (let run = 1; run <= RUNS; run++) {
    progress(`diff ${run}`);
    diffs.push(await openDiff(app));
  }
  const diffLoad = load();

  const ms = (value) => value.toFixed(0);
  const rows = [
    [`worktree tab, ${FILES} files: Enter to pane painted and first prompt (ms, median of ${RUNS})`, ms(median(creations.map((c) => c.ready))), "<= 1000", createLoad],
    ["  Enter to the pane painted alone", ms(median(creations.map((c) => c.pane))), "", ""],
    ["  Enter to the shell's first prompt alone", ms(median(creations.map((c) => c.prompt))), "", ""],
    [`Changes view, ${DIFF_LINES} changed lines: click to first paint (ms, median of ${RUNS})`, ms(median(diffs)), "<= 200", diffLoad],
  ];
  const header = ["", "figure", "goal", "load"];
  const widths = header.map((_, i) => Math.max(...[header, ...rows].map((r) => String(r[i]).length)));
  console.log("\nWorktree tabs (real app, Xvfb)");
  for (const r of [header, ...rows]) console.log("  " + r.map((c, i) => (i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]))).join("  "));
  console.log(`\n  each run (ready ms): ${creations.map((c) => ms(c.ready)).join(", ")}; diffs (ms): ${diffs.map(ms).join(", ")}`);
} finally {
  await world.close().catch(() => {});
}
