// Tabs keep their transcripts across a quit: each in transcripts/<tab id>.json, shown again
// above a "Restored" divider, never trusted as markup, and never left half written.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { appBinary, startWorld, waitUntil } from "./harness.js";
import {
  Key,
  addTabs,
  clickOn,
  count,
  outputOf,
  pane,
  pressInPage,
  textOf,
  typeCommand,
  waitForIdle,
  waitForSelector,
  waitForText,
  waitForWorkspace,
} from "./ui.js";

const transcriptsOf = (world) => join(world.dataDir, "transcripts");

/** The kept transcripts, by tab id, parsed; throws when one does not parse. */
function keptFiles(world) {
  const folder = transcriptsOf(world);
  if (!existsSync(folder)) return new Map();
  return new Map(
    readdirSync(folder)
      .filter((name) => name.endsWith(".json"))
      .map((name) => [name.slice(0, -".json".length), JSON.parse(readFileSync(join(folder, name), "utf8"))]),
  );
}

/** The ids of the saved tabs, in their order. */
function savedTabIds(world) {
  const sessions = JSON.parse(readFileSync(join(world.dataDir, "sessions.json"), "utf8"));
  return [...sessions.tabs].sort((a, b) => a.order - b.order).map((tab) => tab.id);
}

async function quit(world) {
  world.pressKeys("Pimlet", "ctrl+q");
  await waitUntil(() => world.windowIds("Pimlet").length === 0, "the app to quit", 20000);
}

/** Text of every row the file keeps, commands and notices included. */
function keptTexts(transcript) {
  return transcript.messages.flatMap((message) =>
    message.rows ? message.rows.map((row) => (typeof row === "string" ? row : row[0])) : [message.text],
  );
}

/** A session of tabs with the given ids, and a kept transcript text for some of them. */
function seedTabs(world, ids, transcripts = {}) {
  mkdirSync(transcriptsOf(world), { recursive: true, mode: 0o700 });
  const tabs = ids.map((id, order) => ({ id, name: `Kept ${order + 1}`, color: "#f995c1", emoji: "🐚", emojiLocked: false, cwd: "~", order }));
  writeFileSync(join(world.dataDir, "sessions.json"), JSON.stringify({ version: 1, tabs, activeTabId: ids[0] }), { mode: 0o600 });
  for (const [id, text] of Object.entries(transcripts)) writeFileSync(join(transcriptsOf(world), `${id}.json`), text, { mode: 0o600 });
}

function transcriptFile(messages, version = 1) {
  return JSON.stringify({ version, savedAt: Date.UTC(2026, 4, 17, 9, 30), messages });
}

test("three tabs come back with their transcripts above the divider; search finds them; a closed tab's file goes", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  let app = await world.launch();
  await waitForWorkspace(app);
  await addTabs(app, 4);
  for (const position of [1, 2, 3, 4]) {
    await typeCommand(app, position, `printf '\\033[31mred-%s\\033[0m kept-%s\\n' ${position} $((${position} * 11))`);
    await waitForText(app, `${pane(position)} .msg-output`, `kept-${position * 11}`);
  }
  await waitUntil(() => keptFiles(world).size === 4, "four kept transcripts", 15000);
  const closedId = savedTabIds(world)[3];
  await clickOn(app, `${pane(4)} .pane-close-btn`);
  await waitUntil(() => !existsSync(join(transcriptsOf(world), `${closedId}.json`)), "the closed tab's file to go");
  await waitForWorkspace(app, 3);
  // Typed after the last quiet second: the quit itself keeps it.
  await typeCommand(app, 2, "echo at-the-quit");
  await waitForText(app, `${pane(2)} .msg-output`, "at-the-quit");
  await quit(world);

  const ids = savedTabIds(world);
  const kept = keptFiles(world);
  assert.deepEqual([...kept.keys()].sort(), [...ids].sort());
  for (const id of ids) assert.equal(statSync(join(transcriptsOf(world), `${id}.json`)).mode & 0o777, 0o600);
  assert.ok(keptTexts(kept.get(ids[1])).includes("at-the-quit"));

  app = await world.launch();
  await waitForWorkspace(app, 3);
  for (const position of [1, 2, 3]) {
    await waitForSelector(app, `${pane(position)} .msg-restored`);
    assert.match(await textOf(app, `${pane(position)} .msg-restored`), /^Restored · .+/);
    // The kept output is above the divider, styled as it was; the new shell's start below it.
    const order = await app.driver.executeScript(
      `const pane = document.querySelector(arguments[0]);
       const all = [...pane.querySelectorAll(".msg-output, .msg-restored, .msg-system")];
       return all.map((e) => e.classList.contains("msg-restored") ? "divider" : e.textContent);`,
      pane(position),
    );
    const divider = order.indexOf("divider");
    assert.ok(order.slice(0, divider).some((text) => text.includes(`kept-${position * 11}`)), JSON.stringify(order));
    assert.ok(order.slice(divider + 1).some((text) => text.startsWith("Restored at")), JSON.stringify(order));
    assert.equal(await textOf(app, `${pane(position)} .msg-pre span[style*="color"]`), `red-${position}`);
  }
  // Nothing ran again: each shell's transcript holds no output after the divider.
  assert.equal(await count(app, ".msg-restored ~ .command-block"), 0);
  assert.deepEqual([...keptFiles(world).keys()].sort(), [...ids].sort());

  await clickOn(app, `${pane(3)}`);
  await pressInPage(app, Key.CONTROL, "f");
  const input = await waitForSelector(app, ".search-bar-input");
  await input.sendKeys("kept-33");
  await waitForText(app, ".search-bar-count", "1 of 1", 5000);
});

test("with the setting off nothing is written", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  mkdirSync(world.dataDir, { recursive: true, mode: 0o700 });
  writeFileSync(join(world.dataDir, "preferences.json"), JSON.stringify({ version: 1, keepTranscripts: false }), { mode: 0o600 });
  const app = await world.launch();
  await waitForWorkspace(app);
  await typeCommand(app, 1, "echo not-kept");
  await waitForText(app, `${pane(1)} .msg-output`, "not-kept");
  await new Promise((resolve) => setTimeout(resolve, 2500));
  await quit(world);
  assert.ok(existsSync(join(world.dataDir, "sessions.json")));
  assert.deepEqual(existsSync(transcriptsOf(world)) ? readdirSync(transcriptsOf(world)) : [], []);
});
