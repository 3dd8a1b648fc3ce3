// The composer's recall from the keyboard, as in a shell's line editor: Up and Down walk the tab's
// commands and then the shell's history, Ctrl+R searches them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { clickOn, count, openWorkspace, pane, textOf, waitForIdle, waitForText } from "./ui.js";

const composer = `${pane(1)} .send-input`;

const composerValue = (app) => app.driver.executeScript("return document.querySelector(arguments[0]).value;", composer);

/** Presses one key and waits until the composer shows the text expected after it. */
async function pressFor(world, app, key, expected) {
  world.pressKeys("Pimlet", key);
  await waitUntil(async () => (await composerValue(app)) === expected, `${JSON.stringify(expected)} in the composer after ${key} (it shows ${JSON.stringify(await composerValue(app))})`, 5000);
}

async function run(world, app, line, output) {
  world.typeText("Pimlet", line);
  world.pressKeys("Pimlet", "Return");
  await waitForText(app, `${pane(1)} .msg-output`, output, 10000);
  await waitForIdle(app, 1);
}

test("Up and Down in an empty composer walk the tab's commands, then the shell's history, and back", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (world) => writeFileSync(join(world.home, ".bash_history"), "echo from-the-history-file\n"),
  });
  await clickOn(app, composer);
  await run(world, app, "echo first-$((1+1))", "first-2");
  await run(world, app, "echo second", "second");

  await pressFor(world, app, "Up", "echo second");
  await pressFor(world, app, "Up", "echo first-$((1+1))");
  // The tab's commands are in the history file too by now; the shell's older entry follows.
  await pressFor(world, app, "Up", "echo from-the-history-file");
  await pressFor(world, app, "Up", "echo from-the-history-file");
  await pressFor(world, app, "Down", "echo first-$((1+1))");
  await pressFor(world, app, "Down", "echo second");
  await pressFor(world, app, "Down", "");

  // A recalled command runs with Enter like a typed one.
  await pressFor(world, app, "Up", "echo second");
  world.pressKeys("Pimlet", "Return");
  await waitUntil(async () => (await count(app, `${pane(1)} .msg-command`)) === 3, "the recalled command to be sent");
  assert.equal((await textOf(app, `${pane(1)} .msg-command`)).split("\n").pop(), "echo second");
});

test("Ctrl+R searches the tab's commands and the shell's history: typing filters, Enter puts one in the composer, Escape closes", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (world) =>
      writeFileSync(join(world.home, ".bash_history"), "git status\necho deploy-$((6*7))\nls -la\n"),
  });
  await clickOn(app, composer);
  await run(world, app, "echo in-this-tab", "in-this-tab");

  world.pressKeys("Pimlet", "ctrl+r");
  await waitUntil(
    () => app.driver.executeScript(`return document.activeElement?.classList.contains("recall-search-input") === true;`),
    "the search field to take the keyboard",
  );
  await waitForText(app, ".recall-search-row", "git status", 5000);
  assert.deepEqual((await textOf(app, ".recall-search-row")).split("\n"), ["echo in-this-tab", "ls -la", "echo deploy-$((6*7))", "git status"]);

  world.typeText("Pimlet", "DEPLOY");
  await waitUntil(async () => (await textOf(app, ".recall-search-row")) === "echo deploy-$((6*7))", "the search to keep only the matching command");
  world.pressKeys("Pimlet", "Return");
  await waitUntil(async () => (await count(app, ".recall-search")) === 0, "the search to close");
  assert.equal(await composerValue(app), "echo deploy-$((6*7))");
  // The chosen command waits in the composer until it is sent.
  world.pressKeys("Pimlet", "Return");
  await waitForText(app, `${pane(1)} .msg-output`, "deploy-42", 10000);
  await waitForIdle(app, 1);

  world.typeText("Pimlet", "a draft");
  world.pressKeys("Pimlet", "ctrl+r");
  await waitForText(app, ".recall-search-row", "git status", 5000);
  world.typeText("Pimlet", "status");
  world.pressKeys("Pimlet", "Escape");
  await waitUntil(async () => (await count(app, ".recall-search")) === 0, "Escape to close the search");
  assert.equal(await composerValue(app), "a draft");
  assert.equal(
    await app.driver.executeScript("return document.activeElement === document.querySelector(arguments[0]);", composer),
    true,
    "the keyboard is back in the composer",
  );
});
