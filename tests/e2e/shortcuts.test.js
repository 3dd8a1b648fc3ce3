// The app's own keys, pressed through the X server as a keyboard sends them.
import { test } from "node:test";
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
