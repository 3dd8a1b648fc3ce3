import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort, waitUntil } from "./harness.js";
import {
  By,
  Key,
  addTabs,
  clickOn,
  clickTab,
  count,
  openWorkspace,
  outputOf,
  pane,
  textOf,
  typeCommand,
  waitForSelector,
  waitForIdle,
  waitForText,
  waitForWorkspace,
} from "./ui.js";

// The system's python, not a version manager's shim: the process under the shell must be python itself.
const PYTHON = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** The pid of the one process whose command line holds `pattern`. */
function pidOf(pattern) {
  const pids = execFileSync("pgrep", ["-f", pattern]).toString().trim().split("\n").map(Number);
  assert.equal(pids.length, 1, `one process matching ${pattern}: ${pids}`);
  return pids[0];
}

const byText = (tag, className, text) =>
  By.xpath(`//${tag}[contains(concat(' ', @class, ' '), ' ${className} ') and normalize-space(.)='${text}']`);

const withText = (tag, className, text) =>
  By.xpath(`//${tag}[contains(concat(' ', @class, ' '), ' ${className} ') and contains(., '${text}')]`);

// Cards are looked up by a script in the page: the list redraws at every scan, and the driver's
// own element lookups then fail now and then with a stale element.
const FIND_CARD = `
  const card = [...document.querySelectorAll(".sb-process-card")].find((c) =>
    [...c.querySelectorAll(".sb-port-pill")].some((pill) => pill.textContent.trim() === ":" + arguments[0]));
  const part = card && arguments[1] ? card.querySelector(arguments[1]) : null;`;

function partOfCard(app, port, selector) {
  return app.driver.executeScript(`${FIND_CARD} return part;`, port, selector);
}

async function cardCount(app, port) {
  return app.driver.executeScript(`${FIND_CARD} return card ? 1 : 0;`, port, null);
}

function cardPartText(app, port, selector) {
  return app.driver.executeScript(`${FIND_CARD} return part && part.textContent.trim();`, port, selector);
}

function cardTitle(app, port, selector) {
  return app.driver.executeScript(`${FIND_CARD} return part && part.title;`, port, selector);
}

async function waitForCard(app, port, limitMs = 12000) {
  await waitUntil(async () => (await cardCount(app, port)) > 0, `the process card for :${port}`, limitMs);
}

async function clickInCard(app, port, selector) {
  for (let attempt = 1; ; attempt++) {
    const element = await partOfCard(app, port, selector);
    assert.ok(element, `${selector} in the card for :${port}`);
    try {
      await element.click();
      return;
    } catch (error) {
      if (error.name !== "StaleElementReferenceError" || attempt === 3) throw error;
    }
  }
}

async function selectTab(app, position) {
  await clickTab(app, position);
  await waitUntil(
    async () => (await textOf(app, ".tab-item.active .tab-name")) === (await textOf(app, `.tab-list .tab-item:nth-child(${position}) .tab-name`)),
    `tab ${position} to be active`,
  );
}

const STUBBORN_SERVER = `
import http.server, signal, sys
port, log = int(sys.argv[1]), sys.argv[2]
def note_term(*_):
    with open(log, "a") as f:
        f.write("TERM\\n")
signal.signal(signal.SIGTERM, note_term)
http.server.HTTPServer(("127.0.0.1", port), http.server.SimpleHTTPRequestHandler).serve_forever(poll_interval=0.2)
`;

test("a dev server shows as a process card that opens its port and stops; one that ignores SIGTERM is force-killed", async (t) => {
  const stubs = mkdtempSync(join(tmpdir(), "pimlet-stubs-"));
  t.after(() => rmSync(stubs, { recursive: true, force: true }));
  writeFileSync(join(stubs, "xdg-open"), '#!/bin/sh\nprintf "%s\\n" "$1" >> "$HOME/opened-urls.txt"\n');
  chmodSync(join(stubs, "xdg-open"), 0o755);
  const { world, app } = await openWorkspace(t, {
    pathPrefix: stubs,
    prepare: (w) => writeFileSync(join(w.home, "stubborn.py"), STUBBORN_SERVER),
  });
  assert.match(await textOf(app, ".tab-item.active .tab-name"), / Terminal 1$/);

  const port = await freePort();
  await typeCommand(app, 1, `${PYTHON} -m http.server ${port} --bind 127.0.0.1`);
  await waitForCard(app, port);
  assert.equal(await cardPartText(app, port, ".sb-process-source"), "Terminal 1");

  await clickInCard(app, port, ".sb-port-pill");
  const opened = join(world.home, "opened-urls.txt");
  await waitUntil(() => existsSync(opened), "xdg-open to be run", 5000);
  assert.equal(readFileSync(opened, "utf8"), `http://localhost:${port}\n`);

  const pid = pidOf(`http.server ${port}`);
  assert.equal(await cardTitle(app, port, ".sb-process-kill"), "Stop process");
  await clickInCard(app, port, ".sb-process-kill");
  await waitUntil(() => !isAlive(pid), "the server to end", 10000);
  await waitUntil(async () => (await cardCount(app, port)) === 0, "its card to go");
  await waitForIdle(app, 1);
  // A scan after it ended still has no card for it.
  await new Promise((r) => setTimeout(r, 3500));
  assert.equal(await cardCount(app, port), 0);

  const stubbornPort = await freePort();
  const termLog = join(world.home, "term.log");
  await typeCommand(app, 1, `${PYTHON} ~/stubborn.py ${stubbornPort} ${termLog}`);
  await waitForCard(app, stubbornPort);
  const stubbornPid = pidOf(`stubborn.py ${stubbornPort}`);
  await clickInCard(app, stubbornPort, ".sb-process-kill");
  await waitUntil(() => existsSync(termLog), "the polite stop to reach the server", 5000);
  // The card goes when the stop has been sent (it already offers the forced stop until then);
  // the server survives, and the rescan brings its card back offering the forced stop.
  await waitUntil(async () => (await cardCount(app, stubbornPort)) === 0, "the stopped server's card to go", 5000);
  const forcedStopOffered = async () => (await cardTitle(app, stubbornPort, ".sb-process-kill")) === "Force stop (SIGKILL)";
  await waitUntil(forcedStopOffered, "the card to come back with the forced stop", 10000);
  assert.equal(isAlive(stubbornPid), true);
  assert.equal(await count(app, ".sb-process-confirm"), 0, "the polite stop asked nothing");

  await clickInCard(app, stubbornPort, ".sb-process-kill");
  const question = await waitForText(app, ".sb-process-confirm-text", "Process didn't respond. Force kill", 5000);
  assert.equal(question.trim(), "Process didn't respond. Force kill python3?");
  assert.equal(isAlive(stubbornPid), true, "nothing is killed before the confirmation");
  assert.equal(await cardPartText(app, stubbornPort, ".sb-process-confirm .sb-sheet-btn.destructive"), "Force Kill");
  await clickInCard(app, stubbornPort, ".sb-process-confirm .sb-sheet-btn.destructive");
  await waitUntil(() => !isAlive(stubbornPid), "the forced kill to end the server", 10000);
  await waitUntil(async () => (await cardCount(app, stubbornPort)) === 0, "the stubborn server's card to go");
});

test("a command created in the new-command window is listed at once, runs in the active tab and is pinned above the composer", async (t) => {
  const { app } = await openWorkspace(t);
  await (await app.driver.findElement(withText("button", "sb-page-btn", "Library"))).click();
  await waitForSelector(app, ".sb-command-row", 5000);
  assert.ok(!(await textOf(app, ".sb-command-name")).includes("Shout answer"));
  assert.ok(!(await textOf(app, ".send-bar-wrap .glass-pill")).includes("Shout answer"));

  const newCommand = await waitForSelector(app, '.sb-icon-btn[title="New command"]');
  await newCommand.click();
  await app.waitForWindowCount(2);
  await app.switchToLabel("new-command");
  await waitForText(app, ".child-title", "New Command");
  await (await waitForSelector(app, ".cmdsheet-head .sb-sheet-input")).sendKeys("Shout answer");
  await (await app.driver.findElement(By.css(".sb-sheet-input.sb-sheet-mono"))).sendKeys("echo lib-answer-$((6*7))");
  await (await app.driver.findElement(byText("button", "child-btn", "Create"))).click();
  await waitUntil(async () => (await app.driver.getAllWindowHandles()).length === 1, "the new-command window to close");
  await app.switchToLabel("main");

  await waitForText(app, ".sb-command-row .sb-command-name", "Shout answer", 5000);
  await waitForText(app, ".send-bar-wrap .glass-pill", "Shout answer", 5000);
  const row = By.xpath("//div[contains(@class, 'sb-command-row')][.//span[contains(@class, 'sb-command-name') and .='Shout answer']]");
  await (await app.driver.findElement(row)).click();
  await waitForText(app, `${pane(1)} .msg-output`, "lib-answer-42");
  assert.equal(await textOf(app, `${pane(1)} .msg-command`), "echo lib-answer-$((6*7))");
});

test("the settings window switches to the light theme at once, and the app starts light next time", async (t) => {
  const { world, app } = await openWorkspace(t);
  const theme = () => app.driver.executeScript(`return document.documentElement.getAttribute("data-theme")`);
  assert.notEqual(await theme(), "light", "the app does not start light already");

  const gear = await waitForSelector(app, ".sidebar-settings-btn");
  assert.equal(await gear.getAttribute("title"), "Settings");
  assert.equal((await gear.getText()).trim(), "⚙️");
  await gear.click();
  await app.waitForWindowCount(2);
  await app.switchToLabel("settings");
  await waitForText(app, ".child-title", "Settings");
  await (await app.driver.findElement(withText("button", "settings-theme-option", "Light"))).click();
  await waitUntil(async () => (await theme()) === "light", "the settings window to turn light", 1000);
  const prefs = join(world.dataDir, "preferences.json");
  await waitUntil(() => existsSync(prefs) && readFileSync(prefs, "utf8").includes("light"), "the choice to be saved", 5000);
  await app.driver.close();

  const again = await world.launch();
  await waitForWorkspace(again);
  assert.equal(await again.driver.executeScript(`return document.documentElement.getAttribute("data-theme")`), "light");
});

// Named after the program in front of the tab, the cat below.
const FILE_CHOOSER = "Attach files to cat";

test("another tab's transcript and a file from the file chooser go ahead of the prompt as the context block", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (w) => writeFileSync(join(w.home, "design-notes.md"), "# notes\n".repeat(40)),
  });
  const file = join(world.home, "design-notes.md");
  await addTabs(app, 2);
  await typeCommand(app, 2, "echo secret-marker-42");
  await waitForText(app, `${pane(2)} .msg-output`, "secret-marker-42");
  await selectTab(app, 1);

  // cat copies whatever the shell's terminal receives. It runs until stopped, and blocked
  // reading the terminal it takes what the composer sends.
  await typeCommand(app, 1, "echo reading-now; cat > ~/received.txt");
  await waitForText(app, `${pane(1)} .msg-output`, "reading-now");

  await clickOn(app, `${pane(1)} .send-bar-attach`);
  await waitForSelector(app, ".attach-picker");
  await (await app.driver.findElement(By.xpath("//div[contains(@class, 'attach-picker-row')][.//*[contains(., 'Terminal 2')]]"))).click();
  await (await app.driver.findElement(byText("button", "sb-sheet-btn", "Attach"))).click();
  await waitForText(app, `${pane(1)} .attach-chips .attach-chip-name`, "Terminal 2", 5000);

  // The picker's "Browse files…" opens the system's file chooser, answered here by typing a path.
  await clickOn(app, `${pane(1)} .send-bar-attach`);
  await clickOn(app, ".attach-picker-browse");
  await waitUntil(() => world.windowIds(FILE_CHOOSER).length > 0, "the file chooser", 10000);
  // The chooser shows before it takes keys and nothing says when it is ready: type the path
  // again (over what the last try left) while it stays open.
  const settle = () => new Promise((r) => setTimeout(r, 400));
  for (let attempt = 1; world.windowIds(FILE_CHOOSER).length > 0; attempt++) {
    assert.ok(attempt <= 3, "the file chooser takes the typed path");
    await settle();
    world.pressKeys(FILE_CHOOSER, "ctrl+l");
    await settle();
    world.pressKeys(FILE_CHOOSER, "ctrl+a");
    world.typeText(FILE_CHOOSER, file);
    await settle();
    world.pressKeys(FILE_CHOOSER, "Return");
    await waitUntil(() => world.windowIds(FILE_CHOOSER).length === 0, "the chooser to close", 3000).catch(() => {});
  }
  await waitForText(app, `${pane(1)} .attach-chips .attach-chip-file .attach-chip-name`, "design-notes", 10000);
  assert.equal(await count(app, ".attach-picker"), 0, "the picker closes once the file is attached");
  assert.equal(await count(app, `${pane(1)} .attach-chips .attach-chip`), 2);

  await typeCommand(app, 1, "summarise-these-please");
  // cat is no agent: the context goes to it once the user has seen its first lines and agreed.
  await waitForText(app, ".close-question-lines", "# Context", 5000);
  await clickOn(app, ".close-question-confirm");
  await waitUntil(async () => (await count(app, `${pane(1)} .attach-chips`)) === 0, "the chips to go after sending", 5000);
  const received = join(world.home, "received.txt");
  await waitUntil(() => readFileSync(received, "utf8").includes("summarise-these-please"), "the prompt to reach cat", 10000);
  await clickOn(app, `${pane(1)} .send-button-stop`);
  await waitForIdle(app, 1);

  const text = readFileSync(received, "utf8");
  assert.match(text, /^# Context\n/);
  assert.ok(text.includes("## Attached files (1)\n- `" + file + "` — md · 320B\n"), text);
  assert.ok(text.includes("## Attached terminal sessions (1)"), text);
  assert.ok(text.includes("secret-marker-42"), text);
  assert.ok(text.indexOf("## Attached files") < text.indexOf("## Attached terminal sessions"), text);
  assert.ok(text.trimEnd().endsWith("---\n\nsummarise-these-please"), text);
});

/**
 * Drags one queue card's handle onto another card with the X pointer, so WebKit runs a real
 * HTML5 drag (WebDriver's own drag sends only the dragstart).
 */
async function dragCard(world, app, fromIndex, toIndex) {
  const xenv = { ...process.env, DISPLAY: world.display };
  const xdotool = (...args) => execFileSync("xdotool", args, { env: xenv }).toString();
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  // The last card may still be sliding in.
  await pause(500);
  const id = world.windowIds("Pimlet").pop();
  const geometry = Object.fromEntries(
    xdotool("getwindowgeometry", "--shell", id).trim().split("\n").map((line) => line.split("=")),
  );
  const page = await app.driver.executeScript(`
    const at = (e) => { const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2, r.y]; };
    const cards = document.querySelectorAll(".prompt-queue .queue-card");
    return { innerHeight, from: at(cards[arguments[0]].querySelector(".queue-card-handle")), to: at(cards[arguments[1]]) };`,
    fromIndex,
    toIndex,
  );
  // The page sits below the native menu bar, at the bottom of the window.
  const left = Number(geometry.X);
  const top = Number(geometry.Y) + Number(geometry.HEIGHT) - page.innerHeight;
  const [fromX, fromY] = page.from;
  const [, , toTop] = page.to;
  const move = (x, y) => xdotool("mousemove", String(Math.round(left + x)), String(Math.round(top + y)));
  move(fromX, fromY);
  await pause(150);
  xdotool("mousedown", "1");
  await pause(150);
  const steps = 20;
  for (let step = 1; step <= steps; step++) {
    move(fromX + (step % 2), fromY + ((toTop + 6 - fromY) * step) / steps);
    await pause(50);
  }
  // WebKit sends dragover only as the pointer moves, and drops only after one over the target.
  move(fromX + 1, toTop + 6);
  await pause(150);
  move(fromX, toTop + 6);
  await pause(150);
  xdotool("mouseup", "1");
}

test("queued prompts reordered by dragging and edited in place drain in their new order", async (t) => {
  const { world, app } = await openWorkspace(t);
  const queued = () => textOf(app, `${pane(1)} .queue-card-text`);

  // It keeps printing: a program quiet for two seconds would take the prompts directly.
  await typeCommand(app, 1, "for i in $(seq 1 60); do echo tick; sleep 0.4; done; echo slept");
  await waitForSelector(app, `${pane(1)} .send-button-stop`);
  for (const text of ["echo q-one", "echo q-two", "echo q-three"]) await typeCommand(app, 1, text);
  await waitUntil(async () => (await queued()) === "echo q-one\necho q-two\necho q-three", "three queued prompts", 5000);

  await dragCard(world, app, 2, 0);
  await waitUntil(async () => (await queued()) === "echo q-three\necho q-one\necho q-two", "the third prompt to move first", 3000);

  const second = (await app.driver.findElements(By.css(`${pane(1)} .queue-card-text`)))[1];
  await second.click();
  const field = await waitForSelector(app, `${pane(1)} .queue-card-edit`, 3000);
  await field.sendKeys("echo q-one-edited", Key.ENTER);
  await waitUntil(async () => (await queued()) === "echo q-three\necho q-one-edited\necho q-two", "the edit to be kept", 10000);
  assert.equal(await count(app, `${pane(1)} .prompt-queue .queue-card`), 3, "nothing drained before the reordering was done");

  await waitForText(app, `${pane(1)} .msg-output`, "q-two", 60000);
  await waitUntil(async () => (await count(app, `${pane(1)} .prompt-queue`)) === 0, "the queue to empty");
  const output = await outputOf(app, 1);
  const lines = output.split("\n").map((line) => line.trim());
  assert.deepEqual(
    lines.filter((line) => /^(slept|q-)/.test(line)),
    ["slept", "q-three", "q-one-edited", "q-two"],
    `transcript: ${JSON.stringify(await textOf(app, `${pane(1)} .message-list`))}`,
  );
});
