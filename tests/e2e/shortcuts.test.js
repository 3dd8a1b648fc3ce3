// The app's own keys, pressed through the X server as a keyboard sends them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { clickOn, openWorkspace } from "./ui.js";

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
