// Terminal colours as the user reads them: `ls --color` draws directories in blue and programs
// in green, which stood out from the dark and the light background by only 1.6:1 and 2.2:1.
// With the minimum contrast at its default, both reach 3:1 in the transcript and in the live
// terminal, in both themes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { clickOn, openWorkspace, pane, typeCommand, waitForIdle, waitForSelector, waitForText } from "./ui.js";

function prepare(theme) {
  return (world) => {
    mkdirSync(world.dataDir, { recursive: true, mode: 0o700 });
    writeFileSync(join(world.dataDir, "preferences.json"), JSON.stringify({ version: 1, theme }), { mode: 0o600 });
    mkdirSync(join(world.home, "listing", "projects"), { recursive: true });
    writeFileSync(join(world.home, "listing", "build.sh"), "#!/bin/sh\n");
    chmodSync(join(world.home, "listing", "build.sh"), 0o755);
  };
}

/**
 * The contrast, as drawn, of the elements under `scope` whose whole text is one of `words`: the
 * text's computed colour against the first opaque background behind it.
 */
function drawnContrast(app, scope, words) {
  return app.driver.executeScript(
    `const channels = (css) => (css.match(/[\\d.]+/g) || []).map(Number);
     const luminance = ([r, g, b]) => {
       const linear = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
       return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
     };
     const behind = (element) => {
       for (let at = element; at; at = at.parentElement) {
         const color = channels(getComputedStyle(at).backgroundColor);
         if (color.length === 3 || (color.length === 4 && color[3] === 1)) return color;
       }
       return [255, 255, 255];
     };
     const found = {};
     for (const element of document.querySelectorAll(arguments[0] + " span")) {
       const text = element.textContent.trim();
       if (!arguments[1].includes(text) || element.children.length > 0) continue;
       const a = luminance(channels(getComputedStyle(element).color));
       const b = luminance(behind(element));
       found[text] = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
     }
     return found;`,
    scope,
    words,
  );
}

const WORDS = ["projects", "build.sh"];

for (const theme of ["dark", "light"]) {
  test(`ls --color draws directories and programs at 3:1 or more in the ${theme} theme, in the transcript and the live terminal`, async (t) => {
    const { world, app } = await openWorkspace(t, { prepare: prepare(theme) });
    await waitUntil(
      async () => (await app.driver.executeScript(`return document.documentElement.getAttribute("data-theme")`)) === theme,
      `the ${theme} theme`,
    );
    await typeCommand(app, 1, "cd ~/listing && ls --color");
    await waitForText(app, `${pane(1)} .msg-output`, "projects");
    await waitForIdle(app, 1);
    const transcript = await drawnContrast(app, `${pane(1)} .msg-output`, WORDS);
    assert.deepEqual(Object.keys(transcript).sort(), ["build.sh", "projects"], "both names are coloured");
    for (const [word, ratio] of Object.entries(transcript)) {
      assert.ok(ratio >= 3, `${word} in the transcript stands out by ${ratio.toFixed(2)}:1`);
    }

    await clickOn(app, `${pane(1)} .pane-terminal-btn`);
    await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
    await app.driver.executeScript(`document.querySelector(arguments[0] + " .xterm-helper-textarea").focus();`, pane(1));
    world.typeText("Pimlet", "clear; ls --color\n");
    let live = {};
    await waitUntil(
      async () => Object.keys((live = await drawnContrast(app, `${pane(1)} .live-terminal .xterm-rows`, WORDS))).length === 2,
      "both names in the live terminal",
      10000,
    );
    for (const [word, ratio] of Object.entries(live)) {
      assert.ok(ratio >= 3, `${word} in the live terminal stands out by ${ratio.toFixed(2)}:1`);
    }
  });
}

test("Minimum contrast Off in the settings window draws the palette as it is, in the open workspace at once", async (t) => {
  const { app } = await openWorkspace(t, { prepare: prepare("dark") });
  await typeCommand(app, 1, "cd ~/listing && ls --color");
  await waitForText(app, `${pane(1)} .msg-output`, "projects");
  await waitForIdle(app, 1);
  const projects = async () => (await drawnContrast(app, `${pane(1)} .msg-output`, ["projects"])).projects;
  assert.ok((await projects()) >= 3);

  await clickOn(app, ".sidebar-settings-btn");
  await app.waitForWindowCount(2);
  await app.switchToLabel("settings");
  await clickOn(app, ".settings-contrast-option:first-child");
  await waitUntil(
    async () => (await app.driver.executeScript(`return document.querySelector(".settings-contrast-option.active")?.textContent`)) === "Off",
    "Off to be chosen",
    5000,
  );
  await app.switchToLabel("main");
  // The palette's blue (#0000cc) on the dark surface.
  await waitUntil(async () => Math.abs((await projects()) - 1.63) < 0.01, "the transcript to draw the palette's blue", 5000);
});
