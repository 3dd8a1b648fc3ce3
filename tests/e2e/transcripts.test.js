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

test("kept transcripts that are truncated, huge, of a future version or hold markup are moved aside or shown as text", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const ids = [1, 2, 3, 4].map((n) => `aaaaaaaa-0000-4000-8000-00000000000${n}`);
  const hostile = transcriptFile([
    { kind: "command", text: "echo <b>bold</b>", timestamp: 1 },
    {
      kind: "output",
      timestamp: 2,
      rows: [
        "<img src=x onerror=window.__pwned=1>",
        ["\u001b[31mred\u001b[0m\u001b]0;title\u0007", [0, "color:#cc0000;background:url(https://example.com/x)"]],
        ["green", [0, "color:#00cc00"]],
      ],
    },
  ]);
  seedTabs(world, ids, {
    [ids[0]]: transcriptFile([{ kind: "command", text: "ls", timestamp: 1 }]).slice(0, 45),
    [ids[1]]: transcriptFile([{ kind: "command", text: "huge", timestamp: 1 }]),
    [ids[2]]: transcriptFile([{ kind: "command", text: "from the future", timestamp: 1 }], 2),
    [ids[3]]: hostile,
  });
  // A gigabyte, sparse: refused by its size, never read.
  execFileSync("truncate", ["-s", "1G", join(transcriptsOf(world), `${ids[1]}.json`)]);

  const app = await world.launch();
  await waitForWorkspace(app, 4);
  await waitForSelector(app, `${pane(4)} .msg-restored`);
  for (const position of [1, 2, 3]) {
    assert.equal(await count(app, `${pane(position)} .msg-restored`), 0);
    assert.equal(await count(app, `${pane(position)} .command-block`), 0);
  }
  const names = readdirSync(transcriptsOf(world));
  for (const id of ids.slice(0, 3)) {
    assert.ok(names.some((name) => name.startsWith(`${id}.json.corrupt-`)), `${id} moved aside: ${names}`);
    assert.ok(!names.includes(`${id}.json`));
  }
  const huge = names.find((name) => name.startsWith(`${ids[1]}.json.corrupt-`));
  assert.equal(statSync(join(transcriptsOf(world), huge)).size, 1 << 30);

  assert.equal(await count(app, `${pane(4)} img, ${pane(4)} b`), 0);
  assert.equal(await app.driver.executeScript("return window.__pwned === undefined"), true);
  assert.match(await textOf(app, `${pane(4)} .msg-command`), /echo <b>bold<\/b>/);
  const rows = await outputOf(app, 4);
  assert.ok(rows.includes("<img src=x onerror=window.__pwned=1>"), rows);
  assert.ok(rows.includes("␛[31mred␛[0m␛]0;title␇"), rows);
  // The style that asked for more than our formatter writes is dropped; ours stays.
  assert.equal(await textOf(app, `${pane(4)} .msg-pre span[style]`), "green");
  assert.equal(await app.driver.executeScript(`return document.querySelector(arguments[0]).getAttribute("style")`, `${pane(4)} .msg-pre span[style]`), "color:#00cc00");
});

/** The app's own process in this world: the one whose HOME is the world's. */
function appProcess(world) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
      if (command[0] !== appBinary && !command[0].endsWith("/pimlet")) continue;
      if (readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`HOME=${world.home}`)) return Number(entry);
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return null;
}

test("a SIGKILL while transcripts are being saved leaves each file old or new, never half", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const id = "bbbbbbbb-0000-4000-8000-000000000001";
  const rows = Array.from({ length: 5000 }, (_, index) => `kept row ${index} ${"x".repeat(60)}`);
  seedTabs(world, [id], {
    [id]: transcriptFile([{ kind: "command", text: "seq", timestamp: 1 }, { kind: "output", rows, timestamp: 2 }]),
  });
  let roundsSaved = 0;
  for (let round = 0; round < 4; round++) {
    const app = await world.launch();
    await waitForWorkspace(app);
    // Bursts a quiet second apart: a save after each.
    await typeCommand(app, 1, `while :; do for i in $(seq 1 200); do echo "round ${round} $RANDOM $i"; done; sleep 1.05; done`);
    await waitForText(app, `${pane(1)} .msg-output`, `round ${round}`);
    const pid = appProcess(world);
    assert.ok(pid, "the app's process");
    await new Promise((resolve) => setTimeout(resolve, 2000 + Math.random() * 4000));
    process.kill(pid, "SIGKILL");
    await waitUntil(() => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z"), "the killed app to go");
    const kept = keptFiles(world);
    assert.equal(kept.size, 1, `round ${round}: ${readdirSync(transcriptsOf(world))}`);
    assert.equal(kept.get(id).version, 1);
    if (keptTexts(kept.get(id)).some((text) => text.startsWith(`round ${round} `))) roundsSaved += 1;
  }
  // The kills came while the app was saving, not before it had begun.
  assert.ok(roundsSaved >= 2, `saves landed in ${roundsSaved} of 4 rounds`);
});

test("a full disk fails the save with the usual warning and loses nothing else", async (t) => {
  const world = await startWorld();
  const folder = transcriptsOf(world);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", folder], { stdio: "pipe" });
  } catch (error) {
    await world.close();
    t.skip(`no tmpfs to fill here: ${String(error.stderr ?? error).trim()}`);
    return;
  }
  t.after(async () => {
    try {
      execFileSync("umount", ["-l", folder]);
    } finally {
      await world.close();
    }
  });
  const app = await world.launch();
  await waitForWorkspace(app);
  await app.driver.executeScript(`
    window.__warnings = [];
    const warn = console.warn.bind(console);
    console.warn = (...parts) => { window.__warnings.push(parts.map(String).join(" ")); warn(...parts); };`);
  await typeCommand(app, 1, "echo small-kept");
  await waitForText(app, `${pane(1)} .msg-output`, "small-kept");
  await waitUntil(() => keptFiles(world).size === 1, "the first kept transcript");
  const [id] = keptFiles(world).keys();
  const before = readFileSync(join(folder, `${id}.json`), "utf8");
  // The disk fills up: a few kilobytes are left, too few for what comes next.
  writeFileSync(join(folder, "filler"), Buffer.alloc(64 * 1024 - 8 * 1024));

  await typeCommand(app, 1, "seq 1 4000");
  await waitForText(app, `${pane(1)} .msg-output`, "4000");
  await waitUntil(
    async () => (await app.driver.executeScript("return window.__warnings")).some((text) => text.startsWith("Persistence save failed") && /No space left/.test(text)),
    "the save's warning",
  );
  assert.equal(readFileSync(join(folder, `${id}.json`), "utf8"), before);
  assert.deepEqual(readdirSync(folder).sort(), [`${id}.json`, "filler"]);
  // The other stores are elsewhere and still saved.
  await addTabs(app, 2);
  await waitUntil(() => savedTabIds(world).length === 2, "the sessions file to list the new tab");

  execFileSync("rm", [join(folder, "filler")]);
  await typeCommand(app, 1, "echo room-again");
  await waitForText(app, `${pane(1)} .msg-output`, "room-again");
  await waitUntil(() => keptTexts(keptFiles(world).get(id) ?? { messages: [] }).includes("room-again"), "the save after room was made");
  assert.ok(keptTexts(keptFiles(world).get(id)).includes("4000"));
  await quit(world);
});

/** The pane's composer text. */
function composerText(app, position) {
  return app.driver.executeScript(`return document.querySelector(arguments[0]).value`, `${pane(position)} .send-input`);
}

async function pasteIntoComposer(world, app, position) {
  await app.driver.executeScript(`const field = document.querySelector(arguments[0]); field.value = ""; field.focus();`, `${pane(position)} .send-input`);
  world.pressKeys("Pimlet", "ctrl+v");
}

test("a command block's actions work by mouse and by keyboard", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();
  await waitForWorkspace(app);
  await addTabs(app, 2);
  await typeCommand(app, 1, "echo block-$((6 * 7))");
  await waitForText(app, `${pane(1)} .msg-output`, "block-42");
  await waitForIdle(app, 1);
  const block = `${pane(1)} .command-block`;

  // Mouse: the actions show on hover; Copy Command, then Run Again.
  await app.driver.actions().move({ origin: await app.driver.findElement({ css: `${block} .msg-output` }) }).perform();
  await waitUntil(async () => (await app.driver.executeScript(`return getComputedStyle(document.querySelector(arguments[0])).opacity`, `${block} .command-block-actions`)) === "1", "the actions on hover");
  await (await app.driver.findElement({ xpath: `//div[contains(@class,'grid-pane')][1]//button[normalize-space(.)='Copy Command']` })).click();
  await waitForText(app, `${block} .command-block-said`, "Copied the command");
  await pasteIntoComposer(world, app, 1);
  await waitUntil(async () => (await composerText(app, 1)) === "echo block-$((6 * 7))", "the copied command pasted");
  await (await app.driver.findElement({ xpath: `//div[contains(@class,'grid-pane')][1]//button[normalize-space(.)='Run Again']` })).click();
  await waitUntil(async () => (await count(app, block)) === 2, "the command run again");
  await waitForIdle(app, 1);

  // Keyboard: from the composer up to the last block, then its keys.
  await app.driver.executeScript(`const field = document.querySelector(arguments[0]); field.value = ""; field.focus();`, `${pane(1)} .send-input`);
  await pressInPage(app, Key.CONTROL, Key.SHIFT, Key.ARROW_UP);
  await pressInPage(app, Key.CONTROL, Key.SHIFT, Key.ARROW_UP);
  await waitUntil(
    async () => (await app.driver.executeScript(`return document.activeElement === document.querySelectorAll(arguments[0])[0]`, block)) === true,
    "the first block focused",
  );
  await pressInPage(app, "o");
  await waitForText(app, `${block} .command-block-said`, "Copied the output");
  await pasteIntoComposer(world, app, 1);
  await waitUntil(async () => (await composerText(app, 1)) === "block-42", "the copied output pasted, as plain text");
  await app.driver.executeScript(`document.querySelector(arguments[0]).value = ""; document.querySelector(arguments[1]).focus();`, `${pane(1)} .send-input`, block);
  await pressInPage(app, "r");
  await waitUntil(async () => (await count(app, block)) === 3, "the command run again from the keyboard");
  await waitForIdle(app, 1);

  // Attach to…: by keyboard to the other tab, by mouse to this one.
  await app.driver.executeScript(`document.querySelector(arguments[0]).focus();`, block);
  await pressInPage(app, "a");
  await waitForSelector(app, ".block-attach-picker");
  await pressInPage(app, Key.ARROW_DOWN);
  await pressInPage(app, Key.ENTER);
  await waitForText(app, `${pane(2)} .attach-chips .attach-chip-name`, "Terminal 1: echo block-$((6 * 7))", 5000);
  await app.driver.actions().move({ origin: await app.driver.findElement({ css: `${block} .msg-output` }) }).perform();
  await (await app.driver.findElement({ xpath: `//div[contains(@class,'grid-pane')][1]//button[normalize-space(.)='Attach to…']` })).click();
  await clickOn(app, `.block-attach-target[aria-label="Attach to Terminal 1 (this tab)"]`);
  await waitForText(app, `${pane(1)} .attach-chips .attach-chip-name`, "Terminal 1: echo block-$((6 * 7))", 5000);
});
