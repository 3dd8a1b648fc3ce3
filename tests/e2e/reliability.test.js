import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import {
  By,
  Key,
  addTabs,
  clickOn,
  count,
  openWorkspace,
  pane,
  saveScreenshot,
  textOf,
  typeCommand,
  waitForIdle,
  waitForText,
  waitForWorkspace,
} from "./ui.js";

/** Renames the pane's tab through its name in the pane header. */
async function renamePane(app, position, name) {
  await clickOn(app, `${pane(position)} .tc-name`);
  const input = await app.driver.findElement(By.css(`${pane(position)} .tc-name-input`));
  const current = await input.getAttribute("value");
  await input.sendKeys(Key.END, ...Array(current.length).fill(Key.BACK_SPACE), name, Key.ENTER);
  await waitForText(app, `${pane(position)} .tc-name`, name, 5000);
}

async function paneNames(app) {
  return (await textOf(app, ".terminal-grid .tc-name")).split("\n");
}

// Guards a rename in the last 500 ms before Quit being lost, and an overflow window that
// ignored its close request and was only closed by the native side's 3 s timeout.
test("Quit right after renames in both windows closes both at once and keeps the names", async (t) => {
  const { world, app } = await openWorkspace(t);
  await addTabs(app, 6);
  world.pressKeys("Pimlet", "ctrl+shift+t");
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app);
  await renamePane(app, 1, "overflow kept");
  await app.switchToLabel("main");
  await renamePane(app, 2, "main kept");

  const quitAt = Date.now();
  world.pressKeys("Pimlet", "ctrl+q");
  await waitUntil(() => world.windowIds("Pimlet").length === 0, "both windows to close", 10000);
  const closedAfterMs = Date.now() - quitAt;
  t.diagnostic(`both windows closed ${closedAfterMs} ms after Ctrl+Q`);
  // The native side closes a window that does not answer 3 s after asking it, so anything
  // sooner is the pages' own answer.
  assert.ok(closedAfterMs < 2900, `a window waited for the 3 s timeout (${closedAfterMs} ms)`);
  // Each page closes only once its save is on disk, so the file already holds both renames:
  // a loss here happened at quit, a loss below at the next start.
  const saved = readFileSync(join(world.dataDir, "sessions.json"), "utf8");
  const names = (key) => (JSON.parse(saved)[key] ?? []).map((record) => record.name);
  assert.ok(names("tabs").includes("main kept") && names("overflowTabs").includes("overflow kept"), saved);

  const again = await world.launch();
  await waitForWorkspace(again, 6);
  assert.equal((await paneNames(again))[1], "main kept");
  await again.waitForWindowCount(2);
  await again.switchToLabel("overflow");
  await waitForWorkspace(again);
  assert.deepEqual(await paneNames(again), ["overflow kept"]);
});

// Guards the exit note coming before the shell's last output, and a tab stuck "working"
// with no way back after a send to a terminal that is gone.
test("an exited shell shows its last words first, notes a send to it, and restarts in the tab", async (t) => {
  const { app } = await openWorkspace(t);
  await typeCommand(app, 1, "cd /tmp && echo last-words; exit 3");
  await waitForText(app, `${pane(1)} .msg-system`, "Process exited with code 3");
  const order = await app.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.className.split(" ")[0] + ":" + e.textContent.trim());`,
    // Each command's messages sit in its block; notices stand between the blocks.
    `${pane(1)} .message-list > :not(.command-block), ${pane(1)} .message-list > .command-block > *`,
  );
  const words = order.findIndex((entry) => entry.startsWith("msg-output") && entry.includes("last-words"));
  const note = order.indexOf("msg-system:Process exited with code 3");
  assert.ok(words >= 0 && words < note, JSON.stringify(order));

  await typeCommand(app, 1, "echo into-the-void");
  await waitForText(app, `${pane(1)} .msg-system`, "Terminal has exited");
  await waitForIdle(app, 1, 5000);
  t.diagnostic(`restart offer: ${await saveScreenshot(app, "exited-shell-restart-offer.png")}`);
  await clickOn(app, `${pane(1)} .send-bar-restart-btn`);
  await waitForText(app, `${pane(1)} .msg-system`, "Shell restarted in /tmp");
  await waitUntil(async () => (await count(app, `${pane(1)} .send-bar-restart`)) === 0, "the restart offer to go");
  await typeCommand(app, 1, "pwd; echo back-again");
  const output = await waitForText(app, `${pane(1)} .msg-output`, "back-again");
  assert.match(output, /\/tmp/);
});

// A few of the corpus the unit tests render, printed by a real shell into the real page.
const HOSTILE = [
  `<script>window.__pwned = "script"</script>`,
  `<img src=x onerror="window.__pwned = 'img'">`,
  `<svg onload="window.__pwned = 'svg'"></svg>`,
  `"><iframe srcdoc="<script>parent.__pwned = 1</script>"></iframe>`,
  `</span></pre><a href="javascript:window.__pwned = 'link'">click</a>`,
  `&lt;img src=x onerror=window.__pwned=1&gt;`,
  `\x1b[31m<b onmouseover="window.__pwned = 'sgr'">red</b>\x1b[0m`,
  `\x1b]8;;javascript:window.__pwned=1\x07osc8 link\x1b]8;;\x07`,
  `⏺ <details open ontoggle="window.__pwned = 'toggle'">x</details>`,
];

test("markup and script printed by a shell reach the page as text and build nothing", async (t) => {
  const { app } = await openWorkspace(t, {
    prepare: (world) => writeFileSync(join(world.home, "hostile.txt"), HOSTILE.join("\n") + "\nend-of-corpus\n"),
  });
  // The new tab's empty state has pictures of its own; the transcript replaces it.
  await typeCommand(app, 1, "echo ready");
  await waitForText(app, `${pane(1)} .msg-output`, "ready");
  const before = await app.driver.executeScript(`return document.querySelectorAll("img, svg, a, iframe, script, details, b").length;`);
  await typeCommand(app, 1, "cat hostile.txt");
  const shown = await waitForText(app, `${pane(1)} .msg-output`, "end-of-corpus");
  assert.ok(shown.includes(`<script>window.__pwned = "script"</script>`), shown);
  assert.ok(shown.includes(`<img src=x onerror="window.__pwned = 'img'">`), shown);
  await new Promise((r) => setTimeout(r, 500));
  const found = await app.driver.executeScript(`
    const inOutput = [...document.querySelectorAll(".msg-output *")]
      .filter((e) => !(e.tagName === "PRE" || e.tagName === "SPAN" || (e.tagName === "DIV" && /^claude-/.test(e.className))))
      .map((e) => e.tagName);
    const handlers = [...document.querySelectorAll("*")].flatMap((e) =>
      [...e.attributes].filter((a) => a.name.startsWith("on")).map((a) => e.tagName + "[" + a.name + "]"));
    return {
      inOutput,
      handlers,
      picturesAndScripts: document.querySelectorAll("img, svg, a, iframe, script, details, b").length,
      pwned: window.__pwned ?? null,
    };`);
  t.diagnostic(`${HOSTILE.length} payloads printed by bash`);
  assert.deepEqual(found, { inOutput: [], handlers: [], picturesAndScripts: before, pwned: null });
});

// Guards a reloaded page (after its web process crashed) starting new shells and leaving the
// old ones running unowned until quit.
test("a reloaded page takes back its shells, and a terminal nobody claims is closed", async (t) => {
  const { app } = await openWorkspace(t);
  await typeCommand(app, 1, "export PIMLET_MARK=same-shell; cd /tmp");
  await waitForIdle(app, 1);
  await addTabs(app, 2);
  // The new tab's record (with its terminal) is saved 500 ms after it opened; a reload drops
  // a save still waiting, as a crash would.
  await new Promise((r) => setTimeout(r, 700));
  const orphan = (await app.call("create_terminal")).ok;
  const before = (await app.call("list_terminals")).ok.map((terminal) => terminal.id);
  assert.equal(before.length, 3);

  await app.driver.executeScript("window.__beforeReload = true; location.reload();");
  await waitUntil(
    async () => (await app.driver.executeScript("return window.__beforeReload === undefined")) && (await count(app, ".grid-pane")) === 2,
    "the reloaded page's two panes",
    30000,
  );
  await typeCommand(app, 1, "echo mark:$PIMLET_MARK");
  await waitForText(app, `${pane(1)} .msg-output`, "mark:same-shell");
  assert.equal(await textOf(app, `${pane(1)} .msg-system`), "Reattached at /tmp");

  // Past the native side's wait for claims: the tabs' shells stay, the unclaimed one goes.
  await new Promise((r) => setTimeout(r, 11000));
  const after = (await app.call("list_terminals")).ok.map((terminal) => terminal.id);
  assert.deepEqual(after.sort(), before.filter((id) => id !== orphan).sort());
  assert.equal(await count(app, ".grid-pane"), 2);
});
