// The workspace from the keyboard where it changes more than the focus: moving a tab by its
// session card, and the composer's field at rest and back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitUntil } from "./harness.js";
import { By, Key, addTabs, count, openWorkspace, pane, pressInPage, textOf, waitForText } from "./ui.js";

test("the composer's caret comes to rest after ten idle seconds, and the next keys type and send as before", async (t) => {
  const { world, app } = await openWorkspace(t);
  world.focusWindow("Pimlet");
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await input.sendKeys("echo rested");
  const field = () =>
    app.driver.executeScript(
      `const field = document.querySelector(arguments[0]);
       return { focused: document.activeElement === field, readOnly: field.readOnly, value: field.value, end: field.selectionEnd };`,
      `${pane(1)} .send-input`,
    );
  await waitUntil(async () => (await field()).readOnly, "the caret to rest", 20000);
  assert.deepEqual(await field(), { focused: true, readOnly: true, value: "echo rested", end: 11 }, "focus, text and caret stay");
  // Keys go to whatever has the focus, as a user's keyboard would send them.
  await app.driver.actions().sendKeys("-caret", Key.ENTER).perform();
  await waitForText(app, `${pane(1)} .msg-output`, "rested-caret", 10000);
  assert.equal((await field()).readOnly, false);
});

test("a session card moves its tab with Alt and an arrow: the strip and the panes follow, the focus stays, the place is said", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 3);
  const order = async () => ({
    cards: (await textOf(app, ".sb-card-list .session-card .tc-name")).split("\n"),
    // The strip shows the emoji before the name.
    strip: (await textOf(app, ".tab-list .tab-item .tab-name")).split("\n").map((label) => label.slice(label.indexOf(" ") + 1)),
    panes: (await textOf(app, ".terminal-grid .pane-name")).split("\n"),
  });
  const focusedCard = () =>
    app.driver.executeScript(
      `const card = document.activeElement.closest(".session-card");
       return card === document.activeElement ? card.querySelector(".tc-name").textContent : null;`,
    );
  const said = () => textOf(app, ".sidebar [role=status]");
  const before = await order();
  assert.deepEqual(before.cards, ["Terminal 1", "Terminal 2", "Terminal 3"]);

  // A click on the card's directory line selects its tab, and the keyboard goes to that tab.
  await (await app.driver.findElement(By.css(".sb-card-list .session-card:nth-child(1) .session-card-cwd"))).click();
  await waitUntil(async () => (await count(app, `${pane(1)} .send-input:focus`)) === 1, "tab 1's composer to have the keys", 5000);
  // A card the focus reaches as the keyboard moves through the list keeps it.
  await app.driver.executeScript(`document.querySelector(".sb-card-list .session-card:nth-child(1)").focus()`);
  assert.equal(await focusedCard(), "Terminal 1");
  await pressInPage(app, Key.ALT, Key.ARROW_DOWN);
  const moved = ["Terminal 2", "Terminal 1", "Terminal 3"];
  await waitUntil(async () => (await order()).cards.join() === moved.join(), "the first card to move down", 5000);
  assert.deepEqual(await order(), { cards: moved, strip: moved, panes: moved });
  // React moves the focused card's node to reorder, which would drop the focus.
  assert.equal(await focusedCard(), "Terminal 1", "the moved card keeps the focus");
  assert.equal(await said(), "Moved Terminal 1 to position 2 of 3");

  await pressInPage(app, Key.ALT, Key.ARROW_DOWN);
  await waitUntil(async () => (await order()).cards.join() === "Terminal 2,Terminal 3,Terminal 1", "the card to move to the end", 5000);
  assert.equal(await focusedCard(), "Terminal 1");
  await pressInPage(app, Key.ALT, Key.ARROW_UP);
  await pressInPage(app, Key.ALT, Key.ARROW_UP);
  await waitUntil(async () => (await order()).cards.join() === "Terminal 1,Terminal 2,Terminal 3", "the card back at the top", 5000);
  assert.equal(await focusedCard(), "Terminal 1");
  assert.equal(await said(), "Moved Terminal 1 to position 1 of 3");
});

test("the composer's field grows with its lines up to its limit, scrolls beyond it, and is one line again once sent", async (t) => {
  const { app } = await openWorkspace(t);
  const selector = `${pane(1)} .send-input`;
  const input = await app.driver.findElement(By.css(selector));
  const field = () =>
    app.driver.executeScript(
      `const field = document.querySelector(arguments[0]);
       const style = getComputedStyle(field);
       return { height: field.getBoundingClientRect().height, hidden: field.scrollHeight - field.clientHeight, max: parseFloat(style.maxHeight) };`,
      selector,
    );
  const newLine = () => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform();
  await input.sendKeys("echo one");
  const oneLine = await field();

  await newLine();
  await input.sendKeys("echo two");
  await newLine();
  await input.sendKeys("echo three");
  await waitUntil(async () => (await field()).height > oneLine.height, "the field to grow", 5000);
  const threeLines = await field();
  assert.equal(threeLines.hidden, 0, "three lines show whole");
  assert.ok(threeLines.height < threeLines.max, `three lines stay under the limit (${threeLines.height} px)`);

  for (let line = 0; line < 8; line++) {
    await newLine();
    await input.sendKeys(`echo more ${line}`);
  }
  await waitUntil(async () => (await field()).height === threeLines.max, "the field to reach its limit", 5000);
  assert.ok((await field()).hidden > 0, "beyond the limit the field scrolls");

  await input.sendKeys(Key.ENTER);
  await waitForText(app, `${pane(1)} .msg-output`, "more 7", 10000);
  await waitUntil(async () => (await field()).height === oneLine.height, "the field to be one line again", 5000);
  await input.sendKeys("e");
  assert.equal((await field()).height, oneLine.height, "the first key leaves the height as it was");
});
