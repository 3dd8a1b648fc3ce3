// Nothing closes unasked: closing a tab whose program runs, or quitting while a program runs,
// a prompt waits in a queue or a draft is unsent, asks once first, naming what would end.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import {
  addTabs,
  By,
  clickOn,
  count,
  Key,
  openWorkspace,
  pane,
  textOf,
  typeCommand,
  waitForSelector,
  waitForText,
  waitForWorkspace,
} from "./ui.js";

const OVERFLOW_TITLE = "Pimlet — Terminals";
const QUESTION = ".close-question";

function focusedButtonText(app) {
  return app.driver.executeScript(`return document.activeElement?.closest("button")?.textContent ?? null;`);
}

async function waitForNoQuestion(app) {
  await waitUntil(async () => (await count(app, QUESTION)) === 0, "the question to go", 5000);
}

/** A program that keeps printing, so what is typed meanwhile waits in the tab's queue. */
function writeTicker(world) {
  writeFileSync(join(world.home, "ticker.py"), "import time\nwhile True:\n    print('tick', flush=True)\n    time.sleep(0.3)\n");
}

// Guards the tab's × closing a running server without a word (and the menu's Close Terminal
// and the palette doing the same).
test("closing a tab whose program runs asks first, naming it, with Cancel the default: from its ×, the menu and the palette", async (t) => {
  const { world, app } = await openWorkspace(t);
  await addTabs(app, 2);
  await typeCommand(app, 2, "python3 -m http.server 0");
  await waitForText(app, `${pane(2)} .msg-output`, "Serving HTTP", 15000);
  await clickOn(app, ".tab-list .tab-item:nth-child(2)");

  await clickOn(app, ".tab-list .tab-item:nth-child(2) .tab-close");
  await waitForText(app, QUESTION, "python3 is still running in Terminal 2");
  assert.equal(await focusedButtonText(app), "Cancel");
  world.pressKeys("Pimlet", "Escape");
  await waitForNoQuestion(app);
  assert.equal(await count(app, ".grid-pane"), 2);

  await app.call("shell.events.emit", { event: "menu-event", payload: "close_tab" });
  await waitForText(app, QUESTION, "python3 is still running in Terminal 2");
  world.pressKeys("Pimlet", "Return");
  await waitForNoQuestion(app);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await count(app, ".grid-pane"), 2);
  assert.match(await textOf(app, `${pane(2)} .pane-status-shell`), /python3/);

  world.pressKeys("Pimlet", "ctrl+shift+p");
  const search = await waitForSelector(app, ".cmd-palette-input");
  await search.sendKeys("Close Terminal", Key.ENTER);
  await waitForText(app, QUESTION, "python3 is still running in Terminal 2");
  assert.equal(await count(app, QUESTION), 1);
  await clickOn(app, `${QUESTION} .close-question-confirm`);
  await waitUntil(async () => (await count(app, ".grid-pane")) === 1, "the tab to close");

  // A tab with only its shell in front goes at once.
  await addTabs(app, 2);
  await clickOn(app, ".tab-list .tab-item:nth-child(2) .tab-close");
  await waitUntil(async () => (await count(app, ".grid-pane")) === 1, "the idle tab to close");
  assert.equal(await count(app, QUESTION), 0);
});

// Guards Ctrl+Q quitting at once and losing a running program, a queued prompt and a draft.
test("Ctrl+Q with a program running, a queued prompt and an unsent draft asks once, naming each; Cancel keeps them all", async (t) => {
  const { world, app } = await openWorkspace(t, { prepare: writeTicker });
  await addTabs(app, 3);
  await typeCommand(app, 1, "sleep 60");
  await waitForSelector(app, `${pane(1)} .send-button-stop`);
  await typeCommand(app, 2, "python3 ticker.py");
  await waitForText(app, `${pane(2)} .msg-output`, "tick");
  await typeCommand(app, 2, "echo later");
  await waitForText(app, `${pane(2)} .queue-card-text`, "echo later", 5000);
  const draft = await app.driver.findElement(By.css(`${pane(3)} .send-input`));
  await draft.sendKeys("half a thought");

  world.pressKeys("Pimlet", "ctrl+q");
  const asked = await waitForText(app, QUESTION, "sleep is still running in Terminal 1");
  for (const line of [
    "python3 is still running in Terminal 2",
    "1 queued prompt in Terminal 2 will not be sent",
    "An unsent draft in Terminal 3 will be lost",
  ]) {
    assert.ok(asked.includes(line), `${line} in ${JSON.stringify(asked)}`);
  }
  assert.equal(await count(app, QUESTION), 1);
  assert.equal(await focusedButtonText(app), "Cancel");
  world.pressKeys("Pimlet", "Escape");
  await waitForNoQuestion(app);
  // Past the native side's bounded wait for a page's answer: the window stays.
  await new Promise((resolve) => setTimeout(resolve, 3500));
  assert.equal(world.windowIds("Pimlet").length, 1);

  world.pressKeys("Pimlet", "ctrl+q");
  await waitForText(app, QUESTION, "sleep is still running in Terminal 1");
  world.pressKeys("Pimlet", "Return");
  await waitForNoQuestion(app);
  await new Promise((resolve) => setTimeout(resolve, 3500));
  assert.equal(world.windowIds("Pimlet").length, 1);
  assert.equal(await textOf(app, `${pane(2)} .queue-card-text`), "echo later");
  assert.equal(await draft.getAttribute("value"), "half a thought");
  assert.equal(await count(app, `${pane(1)} .send-button-stop`), 1, "sleep still runs");

  world.pressKeys("Pimlet", "ctrl+q");
  await waitForText(app, QUESTION, "sleep is still running in Terminal 1");
  await clickOn(app, `${QUESTION} .close-question-confirm`);
  await waitUntil(() => world.windowIds("Pimlet").length === 0, "the app to quit", 10000);
});

// Guards the window's own close button ending programs without a word, in either window.
test("the main window's close asks once about the other window's tabs too; the overflow window's close asks about its own", async (t) => {
  const { world, app } = await openWorkspace(t);
  await addTabs(app, 6);
  await app.call("shell.events.emit", { event: "menu-event", payload: "new_tab" });
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app);
  await typeCommand(app, 1, "sleep 60");
  await waitForSelector(app, `${pane(1)} .send-button-stop`);

  world.requestWindowClose(OVERFLOW_TITLE);
  await waitForText(app, QUESTION, "sleep is still running in Terminal 7");
  assert.equal(await focusedButtonText(app), "Cancel");
  world.pressKeys(OVERFLOW_TITLE, "Escape");
  await waitForNoQuestion(app);
  await new Promise((resolve) => setTimeout(resolve, 3500));
  assert.equal(world.windowIds(OVERFLOW_TITLE).length, 1);

  await app.switchToLabel("main");
  world.requestWindowClose("Pimlet");
  await waitForText(app, QUESTION, "sleep is still running in Terminal 7");
  await app.switchToLabel("overflow");
  assert.equal(await count(app, QUESTION), 0, "one question, in the main window");
  await app.switchToLabel("main");
  await clickOn(app, `${QUESTION} .close-question-confirm`);
  await waitUntil(
    () => world.windowIds("Pimlet").length === 0 && world.windowIds(OVERFLOW_TITLE).length === 0,
    "both windows to close",
    10000,
  );
});
