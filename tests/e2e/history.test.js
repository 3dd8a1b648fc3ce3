// The user's shell history in the app: a tab's bash keeps the user's history file, what is typed
// in a tab is found by the history search while the tab runs, bash's timestamps give ages, and
// the user's `set -e` leaves the tab's shell alone, and a tab's bash is set up as `bash -l` is.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { By, clickOn, openWorkspace, outputOf, pane, textOf, waitForIdle, waitForText } from "./ui.js";

const historyRows = (app) => textOf(app, ".sb-history-row .sb-history-cmd");

async function showLibrary(app) {
  await (await app.driver.findElement(By.xpath("//button[contains(@class, 'sb-page-btn')][contains(., 'Library')]"))).click();
  await waitUntil(async () => (await textOf(app, ".sb-section-header")).includes("History"), "the Library page");
}

/** Types a line into the first pane's composer with the keyboard and presses Enter. */
async function typeLine(world, app, line) {
  await clickOn(app, `${pane(1)} .send-input`);
  world.typeText("Pimlet", line);
  world.pressKeys("Pimlet", "Return");
}

test("a command typed in a tab reaches ~/.bash_history and the history search finds it while the tab runs", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (world) => writeFileSync(join(world.home, ".bash_history"), "echo from-an-earlier-session\n"),
  });
  await showLibrary(app);
  await waitForText(app, ".sb-history-row .sb-history-cmd", "echo from-an-earlier-session", 10000);

  // The user's own history is the tab's: `history` lists what an earlier session left.
  await typeLine(world, app, "history");
  await waitForText(app, `${pane(1)} .msg-output`, "echo from-an-earlier-session", 10000);
  await waitForIdle(app, 1);

  await typeLine(world, app, "echo typed-in-the-tab");
  await waitForText(app, `${pane(1)} .msg-output`, "typed-in-the-tab", 10000);
  const historyFile = join(world.home, ".bash_history");
  await waitUntil(() => readFileSync(historyFile, "utf8").includes("echo typed-in-the-tab\n"), "the command in ~/.bash_history", 10000);
  assert.equal(existsSync(join(world.home, ".sh_history")), false, "nothing goes to the POSIX shell's file");
  // The list was searched before the command ran; it follows the file without a new query.
  await waitUntil(async () => (await historyRows(app)).split("\n")[0] === "echo typed-in-the-tab", "the search to find the command", 10000);
  assert.deepEqual((await historyRows(app)).split("\n"), ["echo typed-in-the-tab", "history", "echo from-an-earlier-session"]);
});

test("bash history written with HISTTIMEFORMAT shows each entry's age and no timestamp as an entry", async (t) => {
  const now = Math.floor(Date.now() / 1000);
  const { app } = await openWorkspace(t, {
    prepare: (world) =>
      writeFileSync(join(world.home, ".bash_history"), `#${now - 7200}\nmake build\n#${now - 10}\ngit status\n`),
  });
  await showLibrary(app);
  await waitForText(app, ".sb-history-row .sb-history-cmd", "git status", 10000);
  const rows = await app.driver.executeScript(
    `return [...document.querySelectorAll(".sb-history-row")].map((row) => [
       row.querySelector(".sb-history-cmd").textContent,
       row.querySelector(".sb-history-time")?.textContent ?? null,
     ]);`,
  );
  assert.deepEqual(rows, [
    ["git status", "now"],
    ["make build", "2h"],
  ]);
});

test("with set -e in ~/.bashrc, `false && true` leaves the tab's shell running", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (world) => {
      writeFileSync(join(world.home, ".bash_profile"), ". ~/.bashrc\n");
      writeFileSync(join(world.home, ".bashrc"), "set -e\n");
    },
  });
  await typeLine(world, app, "false && true");
  await waitForIdle(app, 1);
  await typeLine(world, app, "echo still-$((20+22)) status-$?");
  await waitForText(app, `${pane(1)} .msg-output`, "still-42 status-1", 10000);
  assert.ok(!(await textOf(app, `${pane(1)} .msg-system`)).includes("Process exited"), await outputOf(app, 1));
});

test("a tab's bash has the options, history file and mail check of `bash -l -i` in the same home", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (world) => {
      writeFileSync(join(world.home, ".bash_profile"), ". ~/.bashrc\n");
      writeFileSync(join(world.home, ".bashrc"), "shopt -s globstar\n");
    },
  });
  const dump = (file) => `{ shopt; set -o; echo "HISTFILE=$HISTFILE"; echo "MAILCHECK=$MAILCHECK"; } > ~/${file}`;
  await typeLine(world, app, dump("tab.txt"));
  await waitUntil(() => existsSync(join(world.home, "tab.txt")), "the tab's settings");
  await waitForIdle(app, 1);
  // On a terminal of its own, as a bash started in any terminal has.
  execFileSync("script", ["-qec", "bash -l -i", "/dev/null"], {
    input: `${dump("terminal.txt")}\nexit\n`,
    env: { ...world.env, TERM: "xterm-256color" },
    timeout: 20000,
  });
  const terminal = readFileSync(join(world.home, "terminal.txt"), "utf8");
  assert.match(terminal, /^globstar\s+on$/m);
  assert.equal(readFileSync(join(world.home, "tab.txt"), "utf8"), terminal);
});
