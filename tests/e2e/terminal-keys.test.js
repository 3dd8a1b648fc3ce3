// Keys that belong to the terminal and to line editing, pressed through the X server: a program
// in the live terminal gets its control keys, the composer edits as readline does, and copying
// takes Ctrl+Shift+C wherever the selection is.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Origin } from "selenium-webdriver/lib/input.js";
import { waitUntil } from "./harness.js";
import { By, count, openWorkspace, pane, typeCommand, waitForIdle, waitForSelector, waitForText } from "./ui.js";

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

test("Ctrl+Shift+C copies the selection of the transcript, the live terminal and the composer; Ctrl+C there copies too", async (t) => {
  const { world, app } = await openWorkspace(t);
  const composer = `${pane(1)} .send-input`;
  // Pastes what the clipboard holds into the emptied composer and answers the composer's text.
  const pasted = async () => {
    await (await app.driver.findElement(By.css(composer))).click();
    world.pressKeys("Pimlet", "ctrl+a", "BackSpace", "ctrl+v");
    let value = "";
    await waitUntil(async () => (value = await composerValue(app)) !== "", "a paste");
    return value;
  };

  await typeCommand(app, 1, "echo transcriptword");
  await waitForText(app, `${pane(1)} .msg-output`, "transcriptword");
  // As a mouse would leave it: the composer no longer has the keys, the transcript has a selection.
  await app.driver.executeScript(`
    document.activeElement.blur();
    const range = document.createRange();
    range.selectNodeContents([...document.querySelectorAll(arguments[0])].at(-1));
    getSelection().removeAllRanges();
    getSelection().addRange(range);`, `${pane(1)} .msg-output .msg-pre`);
  world.pressKeys("Pimlet", "ctrl+shift+c");
  assert.match(await pasted(), /^transcriptword\s*$/);

  await waitForIdle(app, 1);
  world.pressKeys("Pimlet", "ctrl+grave");
  const rows = `${pane(1)} .live-terminal .xterm-rows`;
  await waitForSelector(app, rows);
  world.typeText("Pimlet", "clear; echo liveword");
  world.pressKeys("Pimlet", "Return");
  await waitUntil(async () => /^liveword/.test(await app.driver.executeScript(`return document.querySelector(arguments[0]).firstElementChild.textContent`, rows)), "liveword on the first row");
  // A double click on the first row's word selects it, as in any terminal.
  const { x, y } = await app.driver.executeScript(
    `const row = document.querySelector(arguments[0]).firstElementChild.getBoundingClientRect();
     return { x: Math.round(row.left + 12), y: Math.round(row.top + row.height / 2) };`,
    rows,
  );
  await app.driver.actions().move({ origin: Origin.VIEWPORT, x, y }).doubleClick().perform();
  world.pressKeys("Pimlet", "ctrl+shift+c");
  world.pressKeys("Pimlet", "ctrl+grave");
  await waitUntil(async () => (await count(app, `${pane(1)} .live-terminal`)) === 0, "the transcript back");
  assert.equal(await pasted(), "liveword");
  world.pressKeys("Pimlet", "ctrl+a", "BackSpace");

  // In the composer, while a command runs: Ctrl+C with a selection copies, without one it stops the command.
  await typeCommand(app, 1, "sleep 30");
  await waitForSelector(app, `${pane(1)} .send-button-stop`);
  world.typeText("Pimlet", "composerword");
  world.pressKeys("Pimlet", "ctrl+a", "ctrl+shift+c");
  assert.equal(await pasted(), "composerword");
  world.pressKeys("Pimlet", "ctrl+a", "BackSpace");
  world.typeText("Pimlet", "answer");
  world.pressKeys("Pimlet", "ctrl+a", "ctrl+c");
  assert.equal(await pasted(), "answer");
  assert.equal(await count(app, `${pane(1)} .send-button-stop`), 1, "the command still runs");
  world.pressKeys("Pimlet", "End", "ctrl+c");
  await waitUntil(async () => (await count(app, `${pane(1)} .send-button-stop`)) === 0, "Ctrl+C to stop the command", 10000);
  assert.equal(await composerValue(app), "answer", "the draft stays");
});
