// Keys that belong to the terminal and to line editing, pressed through the X server: a program
// in the live terminal gets its control keys, and the composer edits as readline does.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { By, count, openWorkspace, pane, typeCommand, waitForSelector, waitForText } from "./ui.js";

const composerValue = (app, position = 1) =>
  app.driver.executeScript("return document.querySelector(arguments[0]).value", `${pane(position)} .send-input`);

test("in vim's insert mode Ctrl+W, Ctrl+T and Ctrl+Q are vim's, and the tab stays", async (t) => {
  const { world, app } = await openWorkspace(t);
  await typeCommand(app, 1, "vim -u NONE -N -i NONE ~/vimmed.txt");
  await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
  await waitForText(app, `${pane(1)} .live-terminal .xterm-rows`, "~", 10000);

  world.typeText("Pimlet", "ihello world");
  // Erase the word, indent the line, then the next key taken literally.
  world.pressKeys("Pimlet", "ctrl+w", "ctrl+t", "ctrl+q", "ctrl+a", "Escape");
  world.typeText("Pimlet", ":wq");
  world.pressKeys("Pimlet", "Return");
  const file = join(world.home, "vimmed.txt");
  await waitUntil(() => existsSync(file), "vim to write the file", 10000);
  assert.equal(readFileSync(file, "utf8"), "\thello \x01\n");
  await waitUntil(async () => (await count(app, `${pane(1)} .live-terminal`)) === 0, "vim to end");
  assert.equal(await count(app, ".grid-pane"), 1, "no tab opened or closed");
});

test("in the composer Ctrl+W erases the word before the caret and Ctrl+U the line before it", async (t) => {
  const { world, app } = await openWorkspace(t);
  await (await app.driver.findElement(By.css(`${pane(1)} .send-input`))).click();
  world.typeText("Pimlet", "echo one two three");
  world.pressKeys("Pimlet", "ctrl+w");
  await waitUntil(async () => (await composerValue(app)) === "echo one two ", "the last word erased");
  world.pressKeys("Pimlet", "ctrl+w", "ctrl+w");
  await waitUntil(async () => (await composerValue(app)) === "echo ", "two more words erased");
  world.typeText("Pimlet", "alpha beta");
  world.pressKeys("Pimlet", "Left", "Left", "Left", "Left", "ctrl+u");
  await waitUntil(async () => (await composerValue(app)) === "beta", "the line before the caret erased");
  world.typeText("Pimlet", "echo ");
  world.pressKeys("Pimlet", "Return");
  await waitForText(app, `${pane(1)} .msg-output`, "beta");
  assert.equal(await count(app, ".grid-pane"), 1, "no tab opened or closed");
});
