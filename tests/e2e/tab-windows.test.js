// The two terminal windows as one workspace of at most twelve tabs: what each holds after a
// restart, how new tabs are numbered and placed, what the main window shows of the other one,
// and how small a terminal window may get.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { execFileSync } from "node:child_process";
import { addTabs, By, clickOn, count, openWorkspace, waitForText, waitForWorkspace } from "./ui.js";

/** Sends the menu's "New Terminal" as the native menu does, to every window. */
function menuNewTerminal(app) {
  return app.call("shell.events.emit", { event: "menu-event", payload: "new_tab" });
}

const OVERFLOW_TITLE = "Pimlet — Terminals";
const PLUS = ".tab-bar .tab-actions .icon-btn";
const OTHER_WINDOW = ".tab-bar .tab-other-window";

function focusedWindowName(world) {
  const env = { ...process.env, DISPLAY: world.display };
  return execFileSync("xdotool", ["getwindowfocus", "getwindowname"], { env }).toString().trim();
}

function savedRecord(number) {
  return {
    id: `00000000-0000-4000-8000-${String(number).padStart(12, "0")}`,
    name: `Saved ${number}`,
    color: "#F995C1",
    emoji: "💻",
    emojiLocked: false,
    cwd: "~",
    order: number - 1,
  };
}

function seedSessions(world, tabs, overflowTabs) {
  mkdirSync(world.dataDir, { recursive: true, mode: 0o700 });
  writeFileSync(join(world.dataDir, "sessions.json"), JSON.stringify({ version: 1, tabs, overflowTabs }), { mode: 0o600 });
}

function tabNames(app) {
  return app.driver.executeScript(`return [...document.querySelectorAll(".tab-list .tab-name")].map((e) => e.textContent.replace(/^\\S+\\s/, ""));`);
}

function savedNames(world) {
  const saved = JSON.parse(readFileSync(join(world.dataDir, "sessions.json"), "utf8"));
  return Object.values(saved)
    .filter(Array.isArray)
    .flat()
    .map((record) => record.name);
}

// Guards an overflow window that came back from a restart holding seven tabs (it restored
// every record it was handed), and records past twelve that no window kept.
test("after a restart each window holds six tabs at most; records past twelve stay saved for the next start", async (t) => {
  const records = Array.from({ length: 15 }, (_, index) => savedRecord(index + 1));
  const { world, app } = await openWorkspace(t, { prepare: (w) => seedSessions(w, records.slice(0, 6), records.slice(6)) });
  await waitForWorkspace(app, 6);
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app, 6);
  // Restores run one after another: give a seventh time to appear before counting.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.deepEqual(await tabNames(app), records.slice(6, 12).map((record) => record.name));
  await app.switchToLabel("main");
  assert.deepEqual(await tabNames(app), records.slice(0, 6).map((record) => record.name));
  await waitUntil(() => savedNames(world).length === 15, "all fifteen records in the saved file");
  assert.deepEqual(new Set(savedNames(world)), new Set(records.map((record) => record.name)));
});

/** The main window with six tabs and the overflow window holding `overflowTabs` more, opened by the menu. */
async function fillBothWindows(t, overflowTabs) {
  const { world, app } = await openWorkspace(t);
  await addTabs(app, 6);
  for (let made = 0; made < overflowTabs; made++) {
    await menuNewTerminal(app);
    if (made === 0) await app.waitForWindowCount(2);
    await app.switchToLabel("overflow");
    await waitForWorkspace(app, made + 1);
    await app.switchToLabel("main");
  }
  return { world, app };
}

// Guards tabs 7 and up named "Terminal 1", "Terminal 2" again.
test("tabs are numbered across both windows: the overflow window's first tabs are Terminal 7 and 8", async (t) => {
  const { app } = await fillBothWindows(t, 2);
  await app.switchToLabel("overflow");
  assert.deepEqual(await tabNames(app), ["Terminal 7", "Terminal 8"]);
});

// Guards a main window that showed no sign of the other window's tabs.
test("the main tab strip shows how many tabs the other window holds, and its button raises that window", async (t) => {
  const { world, app } = await fillBothWindows(t, 2);
  await waitForText(app, OTHER_WINDOW, "2", 5000);
  world.focusWindow("Pimlet");
  assert.equal(focusedWindowName(world), "Pimlet");
  await clickOn(app, OTHER_WINDOW);
  await waitUntil(() => focusedWindowName(world) === OVERFLOW_TITLE, "the other window to come to the front");
});

// Guards "+" buttons that said "Maximum 12 terminals" at six while the menu's key still opened
// a seventh, and a refusal at twelve that said nothing.
test("the + buttons and the menu agree: a seventh tab opens in the overflow window from either, and at twelve both refuse with the same words", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 6);
  assert.equal(await (await app.driver.findElement(By.css(PLUS))).getAttribute("title"), "New Terminal (Ctrl+Shift+T)");
  await clickOn(app, PLUS);
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app, 1);
  await addTabs(app, 6);
  assert.equal(await (await app.driver.findElement(By.css(PLUS))).getAttribute("disabled"), "true");
  assert.equal(await (await app.driver.findElement(By.css(PLUS))).getAttribute("title"), "Maximum 12 terminals");

  await app.switchToLabel("main");
  await waitForText(app, OTHER_WINDOW, "6", 5000);
  assert.equal(await (await app.driver.findElement(By.css(PLUS))).getAttribute("title"), "Maximum 12 terminals");
  await menuNewTerminal(app);
  await waitForText(app, ".tab-bar .window-notice", "Maximum 12 terminals", 5000);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await count(app, ".grid-pane"), 6);
  await app.switchToLabel("overflow");
  assert.equal(await count(app, ".grid-pane"), 6);
});

// Guards an overflow window that took a seventh tab from requests that arrived together.
test("quick New Terminal requests fill the overflow window to six and no further", async (t) => {
  const { app } = await fillBothWindows(t, 1);
  await Promise.all(Array.from({ length: 6 }, () => menuNewTerminal(app)));
  await app.switchToLabel("overflow");
  await waitForWorkspace(app, 6);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(await count(app, ".grid-pane"), 6);
});

// Guards terminal windows that shrank until six panes were a hundred pixels wide.
test("neither terminal window shrinks below the size that keeps six panes usable", async (t) => {
  const { world, app } = await fillBothWindows(t, 6);
  const env = { ...process.env, DISPLAY: world.display };
  for (const title of ["Pimlet", OVERFLOW_TITLE]) {
    execFileSync("xdotool", ["windowsize", world.windowIds(title).at(-1), "360", "300"], { env });
  }
  for (const label of ["main", "overflow"]) {
    await app.switchToLabel(label);
    // GTK answers a size below the window's minimum by growing it back.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const sizes = await app.driver.executeScript(
      `return [...document.querySelectorAll(".grid-pane")].map((e) => [Math.round(e.getBoundingClientRect().width), Math.round(e.getBoundingClientRect().height)]);`,
    );
    assert.equal(sizes.length, 6);
    assert.ok(sizes.every(([width, height]) => width >= 200 && height >= 230), `${label}: panes of ${JSON.stringify(sizes)}`);
  }
});
