// The app's own keys, pressed through the X server as a keyboard sends them: a held key acts
// once, the page's zoom, Escape in Settings, and the menu bar in the page's theme.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { addTabs, clickOn, count, openWorkspace, waitForWorkspace } from "./ui.js";

const NEW_TAB = "ctrl+shift+t";

// A finger that rests on the keys a little (or a machine too busy to see them come up at once)
// makes the keyboard repeat them. The repeats went to whichever window had the focus by then,
// the overflow window that the first press had raised, and each opened one more tab there.
test("a held New Terminal key opens one tab, in the overflow window too", async (t) => {
  const { world, app } = await openWorkspace(t);
  await addTabs(app, 6);
  world.pressKeys("Pimlet", NEW_TAB);
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app);
  const overflowPanes = () => count(app, ".grid-pane");
  assert.equal(await overflowPanes(), 1);

  for (const [where, expected] of [
    ["Pimlet", 2],
    ["Pimlet — Terminals", 3],
  ]) {
    await world.holdKeys(where, NEW_TAB, 1500);
    await waitUntil(async () => (await overflowPanes()) >= expected, `a tab from the key held in ${where}`);
    // Whatever the repeats would have opened has had time to arrive.
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal(await overflowPanes(), expected, `one tab for the key held in ${where}`);
  }
  await app.switchToLabel("main");
  assert.equal(await count(app, ".grid-pane"), 6);
});

/** The page's width in CSS pixels: it shrinks as the page is zoomed in. */
const pageWidth = (app) => app.driver.executeScript("return document.documentElement.clientWidth");

test("Ctrl+= and Ctrl+- zoom the window's page, Ctrl+0 sets it back, and the zoom outlives a restart", async (t) => {
  const { world, app } = await openWorkspace(t);
  const natural = await pageWidth(app);
  const zoomedBy = async () => natural / (await pageWidth(app));

  world.pressKeys("Pimlet", "ctrl+equal", "ctrl+equal");
  await waitUntil(async () => (await zoomedBy()) > 1.2, "two steps of zoom in");
  world.pressKeys("Pimlet", "ctrl+minus");
  await waitUntil(async () => (await zoomedBy()) < 1.15, "one step back");
  const kept = await zoomedBy();
  assert.ok(kept > 1.05, `still zoomed in (${kept})`);

  world.pressKeys("Pimlet", "ctrl+q");
  await waitUntil(() => world.windowIds("Pimlet").length === 0, "the app to quit", 10000);
  const again = await world.launch();
  await waitForWorkspace(again);
  await waitUntil(async () => Math.abs(natural / (await pageWidth(again)) - kept) < 0.02, "the zoom of the last run");

  world.pressKeys("Pimlet", "ctrl+0");
  await waitUntil(async () => (await pageWidth(again)) === natural, "the page at its own size");
});

test("Escape closes Settings, as it closes the other dialog windows", async (t) => {
  const { world, app } = await openWorkspace(t);
  await clickOn(app, ".sidebar-settings-btn");
  await waitUntil(async () => world.windowIds("Settings").length > 0, "the settings window", 20000);
  await app.switchToLabel("settings");
  // A choice made first leaves the focus on one of the window's buttons.
  await clickOn(app, ".settings-theme-option:nth-child(1)");
  world.pressKeys("Settings", "Escape");
  await waitUntil(async () => world.windowIds("Settings").length === 0, "Escape to close Settings", 5000);
});

function seedTheme(theme) {
  return (world) => {
    mkdirSync(world.dataDir, { recursive: true, mode: 0o700 });
    writeFileSync(join(world.dataDir, "preferences.json"), JSON.stringify({ version: 1, theme }), { mode: 0o600 });
  };
}

/** The lightness (0 to 255) of the main window's menu bar, read from the X server's pixels. */
function menuBarLightness(world) {
  const [id] = world.windowIds("Pimlet");
  const env = { ...process.env, DISPLAY: world.display };
  // A point right of the submenu titles: the bar's own background.
  const pixel = execFileSync("sh", ["-c", `import -window ${id} -crop 1x1+600+8 -colorspace Gray txt:- | tail -1`], { env }).toString();
  const gray = /gray\((\d+(?:\.\d+)?)(%?)\)/i.exec(pixel);
  assert.ok(gray, `a pixel of the menu bar: ${pixel}`);
  return gray[2] === "%" ? (Number(gray[1]) * 255) / 100 : Number(gray[1]);
}

test("the menu bar is drawn in the page's theme and follows a change of it", async (t) => {
  const { world, app } = await openWorkspace(t, { prepare: seedTheme("dark") });
  await waitUntil(async () => menuBarLightness(world) < 100, `a dark menu bar (lightness ${menuBarLightness(world)})`);

  await clickOn(app, ".sidebar-settings-btn");
  await waitUntil(async () => world.windowIds("Settings").length > 0, "the settings window", 20000);
  await app.switchToLabel("settings");
  await clickOn(app, ".settings-theme-option:nth-child(1)");
  await app.switchToLabel("main");
  await waitUntil(async () => menuBarLightness(world) > 180, `a light menu bar (lightness ${menuBarLightness(world)})`);
});
