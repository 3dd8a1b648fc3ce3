// Every window of the app in both themes, captured through the X server into
// tests/e2e/artifacts/, and the layouts and drops that had no end-to-end check: six panes,
// a tab card dragged onto a composer, files dropped on the window.
//
// Windows are captured with ImageMagick's `import -window` on the X server rather than with
// WebDriver's screenshot, which hangs on child windows under Xvfb.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { By, addTabs, artifactsDir, clickOn, count, openWorkspace, pane, seedTheme, textOf, typeCommand, waitForSelector, waitForTheme } from "./ui.js";

function capture(world, windowTitle, name) {
  const ids = world.windowIds(windowTitle);
  assert.ok(ids.length > 0, `a window titled ${windowTitle}`);
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, name);
  execFileSync("import", ["-window", ids[ids.length - 1], file], { env: { ...process.env, DISPLAY: world.display } });
  return file;
}

// Sizes of the empty state's text in every pane, and the heights of the chip rows.
function paneReadings(app) {
  return app.driver.executeScript(`
    return [...document.querySelectorAll(".terminal-grid > .grid-pane")].map((p) => {
      const texts = [...p.querySelectorAll(".empty-state :is(.empty-headline, .empty-subtitle, .empty-gum-label)")]
        .filter((e) => e.getClientRects().length > 0)
        .map((e) => parseFloat(getComputedStyle(e).fontSize));
      const row = p.querySelector(".quickchip-row");
      const chip = row && row.querySelector(".quickchip");
      return {
        smallestText: Math.min(...texts),
        chipRowOneLine: !!row && !!chip && row.clientHeight < chip.offsetHeight * 2,
        transcriptHeight: Math.round(p.querySelector(".terminal-pane").getBoundingClientRect().height),
      };
    });`);
}

for (const theme of ["dark", "light"]) {
  test(`every window in the ${theme} theme, captured; six panes keep their text readable and their chips on one line`, async (t) => {
    const { world, app } = await openWorkspace(t, { prepare: seedTheme(theme) });
    await waitForTheme(app, theme);
    const files = [];
    // The entrances (one-cycle animations) play out before each capture; the pack may float on.
    const still = () =>
      waitUntil(
        async () => (await app.driver.executeScript(`return document.getAnimations().filter((a) => a.playState === "running" && a.effect.getComputedTiming().iterations === 1).length`)) === 0,
        "the page to be still",
        10000,
      ).then(() => new Promise((r) => setTimeout(r, 300)));

    await still();
    files.push(capture(world, "Pimlet", `main-${theme}-1-pane.png`));
    await addTabs(app, 3);
    await still();
    files.push(capture(world, "Pimlet", `main-${theme}-3-panes.png`));
    await addTabs(app, 6);
    await still();
    files.push(capture(world, "Pimlet", `main-${theme}-6-panes.png`));

    const grid = await app.driver.executeScript(`
      return [...document.querySelectorAll(".terminal-grid > .grid-pane")].map((p) => {
        const r = p.getBoundingClientRect();
        return [Math.round(r.x), Math.round(r.y)];
      });`);
    assert.equal(new Set(grid.map(([, y]) => y)).size, 2, `six panes in two rows: ${JSON.stringify(grid)}`);
    assert.equal(new Set(grid.map(([x]) => x)).size, 3, `and three columns: ${JSON.stringify(grid)}`);
    for (const [index, reading] of (await paneReadings(app)).entries()) {
      assert.ok(reading.smallestText >= 12, `pane ${index + 1} draws no text under 12 px: ${JSON.stringify(reading)}`);
      assert.ok(reading.chipRowOneLine, `pane ${index + 1} keeps its chips on one line: ${JSON.stringify(reading)}`);
    }

    // The seventh tab opens the overflow window.
    world.pressKeys("Pimlet", "ctrl+shift+t");
    await app.waitForWindowCount(2);
    await waitUntil(async () => world.windowIds("Pimlet — Terminals").length > 0, "the overflow window", 20000);
    await new Promise((r) => setTimeout(r, 1500));
    files.push(capture(world, "Pimlet — Terminals", `overflow-${theme}.png`));

    await app.switchToLabel("main");
    await clickOn(app, ".sidebar-settings-btn");
    await waitUntil(async () => world.windowIds("Settings").length > 0, "the settings window", 20000);
    await new Promise((r) => setTimeout(r, 1500));
    files.push(capture(world, "Settings", `settings-${theme}.png`));

    await app.switchToLabel("main");
    await clickOn(app, `${pane(1)} .quickchip-add`);
    await waitUntil(async () => world.windowIds("New Command").length > 0, "the new-command window", 20000);
    await new Promise((r) => setTimeout(r, 1500));
    files.push(capture(world, "New Command", `new-command-${theme}.png`));

    // The child windows sit over the main one (there is no window manager to place them), so
    // the rest is pressed from the page.
    await app.switchToLabel("main");
    await app.driver.executeScript(`document.querySelectorAll(".sb-page-btn")[1].click()`);
    await waitForSelector(app, ".sb-command-edit");
    await app.driver.executeScript(`document.querySelector(".sb-command-edit").click()`);
    await waitUntil(async () => world.windowIds("Edit Command").length > 0, "the edit-command window", 20000);
    await new Promise((r) => setTimeout(r, 1500));
    files.push(capture(world, "Edit Command", `edit-command-${theme}.png`));

    await app.switchToLabel("main");
    await app.driver.executeScript(`document.querySelector('button[title="New folder"]').click()`);
    await waitUntil(async () => world.windowIds("New Folder").length > 0, "the new-folder window", 20000);
    await new Promise((r) => setTimeout(r, 1500));
    files.push(capture(world, "New Folder", `new-folder-${theme}.png`));
    t.diagnostic(files.join("\n"));
  });
}

test("a session card dragged onto another tab's composer attaches that tab's output", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 2);
  await typeCommand(app, 1, "echo card-drag-source");
  await waitUntil(async () => (await textOf(app, `${pane(1)} .msg-output`)).includes("card-drag-source"), "the source output");

  // WebKitWebDriver has no HTML drag and drop; the page's own drag events carry one
  // DataTransfer from the card to the composer, through the app's real handlers.
  const result = await app.driver.executeScript(`
    const card = document.querySelectorAll(".sb-card-list .session-card")[0];
    const composer = document.querySelector(arguments[0] + " .send-bar-wrap");
    const data = new DataTransfer();
    card.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: data }));
    const accepted = !composer.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
    window.__cardDrag = data;
    return { accepted, types: [...data.types], text: data.getData("text/plain") };`, pane(2));
  assert.ok(result.accepted, `the composer accepts the card: ${JSON.stringify(result)}`);
  assert.match(result.text, /Terminal 1$/);
  await waitForSelector(app, `${pane(2)} .send-bar-wrap.drop-target .send-bar-drop-overlay`, 5000);
  await app.driver.executeScript(`
    document.querySelector(arguments[0] + " .send-bar-wrap")
      .dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: window.__cardDrag }));`, pane(2));
  await waitForSelector(app, `${pane(2)} .attach-chip`, 5000);
  assert.match(await textOf(app, `${pane(2)} .attach-chip-name`), /Terminal 1/);
  assert.equal(await count(app, `${pane(2)} .send-bar-wrap.drop-target`), 0);
});

test("files dropped on the window attach to the active tab only", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (w) => writeFileSync(join(w.home, "dropped-notes.md"), "# notes\n"),
  });
  await addTabs(app, 2);
  // The drop reaches the page as the shell's "pimlet:file-drop" event, sent here through the
  // app's own event bus, as the native drop target sends it.
  const send = (payload) => app.call("shell.events.emit", { event: "pimlet:file-drop", payload });
  await send({ type: "over", x: 200, y: 200 });
  await waitForSelector(app, `${pane(2)} .send-bar-wrap.drop-target`, 5000);
  assert.equal(await count(app, `${pane(1)} .send-bar-wrap.drop-target`), 0, "only the active tab's composer");
  await send({ type: "drop", paths: [join(world.home, "dropped-notes.md")], x: 200, y: 200 });
  await waitForSelector(app, `${pane(2)} .attach-chip-file`, 5000);
  assert.match(await textOf(app, `${pane(2)} .attach-chip-name`), /dropped-notes/);
  assert.equal(await count(app, `${pane(1)} .attach-chip`), 0);
  assert.equal(await count(app, ".send-bar-wrap.drop-target"), 0);
});
