// The menus and popovers of the workspace as a user meets them: drawn whole, inside the window,
// over whatever pane they belong to, and answering the keyboard.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Button } from "selenium-webdriver";
import { waitUntil } from "./harness.js";
import { By, Key, addTabs, count, openWorkspace, pane, textOf, waitForSelector } from "./ui.js";

// Whether the element lies wholly inside the window and is what the page shows near its four
// corners and at its centre (not cut off by a pane, not covered by anything).
function shownWhole(app, selector) {
  return app.driver.executeScript(
    `const element = document.querySelector(arguments[0]);
     if (!element) return { found: false };
     const r = element.getBoundingClientRect();
     // Points well inside the rounded corners, which hit-testing leaves out.
     const at = (fx, fy) => [r.left + r.width * fx, r.top + r.height * fy];
     const points = [at(0.2, 0.1), at(0.8, 0.1), at(0.2, 0.9), at(0.8, 0.9), at(0.5, 0.5)];
     const covered = points.filter(([x, y]) => !element.contains(document.elementFromPoint(x, y))).length;
     return {
       found: true,
       inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
       covered,
       rect: [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)],
       window: [innerWidth, innerHeight],
     };`,
    selector,
  );
}

// WebKitWebDriver takes the right button as pointer actions, not as a context click.
function rightClick(app, element) {
  return app.driver.actions().move({ origin: element }).press(Button.RIGHT).release(Button.RIGHT).perform();
}

// Keys typed into whatever has the focus (element send-keys would move the focus first).
function typeKeys(app, ...keys) {
  return app.driver.actions().sendKeys(...keys).perform();
}

function assertShownWhole(placement, what) {
  assert.ok(placement.found, `${what} is there`);
  assert.ok(placement.inside, `${what} inside the window: ${JSON.stringify(placement)}`);
  assert.equal(placement.covered, 0, `${what} not cut off or covered: ${JSON.stringify(placement)}`);
}

test("right-clicking a chip in a lower pane shows its menu inside the window; Escape closes it", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 3);
  // Pane 3 sits in the grid's lower row, its chips near the bottom edge of the window.
  const chip = await waitForSelector(app, `${pane(3)} .quickchip`);
  const label = await chip.getText();
  await rightClick(app, chip);
  await waitForSelector(app, ".chip-context-menu", 5000);
  assertShownWhole(await shownWhole(app, ".chip-context-menu"), "the chip menu");
  assert.equal(await textOf(app, ".chip-context-menu .chip-context-item"), "Unpin\nEdit…\nDelete");
  const focused = await app.driver.executeScript("return document.activeElement.textContent");
  assert.equal(focused, "Unpin", "the menu takes the focus");

  await typeKeys(app, Key.ESCAPE);
  await waitUntil(async () => (await count(app, ".chip-context-menu")) === 0, "Escape to close the menu", 5000);
  const back = await app.driver.executeScript("return document.activeElement.textContent");
  assert.equal(back, label, "the focus returns to the chip");

  // Unpin from the menu takes the chip away from every pane.
  await rightClick(app, await app.driver.findElement(By.css(`${pane(3)} .quickchip`)));
  await (await waitForSelector(app, ".chip-context-menu .chip-context-item")).click();
  await waitUntil(
    async () => !(await textOf(app, `${pane(1)} .quickchip`)).includes(label),
    `${label} to leave the chip rows`,
    5000,
  );
});

test("the attach picker of a lower-row pane opens whole, above its button or shrunk to the room", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 4);
  for (const position of [4, 1]) {
    await (await app.driver.findElement(By.css(`${pane(position)} .send-bar-attach`))).click();
    await waitForSelector(app, ".attach-picker", 5000);
    const placement = await shownWhole(app, ".attach-picker");
    assertShownWhole(placement, `the picker of pane ${position}`);
    assertShownWhole(await shownWhole(app, ".attach-picker-header"), `the picker header of pane ${position}`);
    assert.equal(await count(app, ".attach-picker .attach-picker-row"), 3, "the three other terminals");
    // The arrows move through the rows and Space picks one.
    await typeKeys(app, Key.ARROW_DOWN, " ");
    await waitUntil(async () => (await textOf(app, ".attach-picker-count")) === "1 selected", "a row picked by Space", 5000);
    await typeKeys(app, Key.ESCAPE);
    await waitUntil(async () => (await count(app, ".attach-picker")) === 0, "Escape to close the picker", 5000);
    t.diagnostic(`pane ${position}: picker at ${JSON.stringify(placement.rect)} in ${JSON.stringify(placement.window)}`);
  }
});

test("the colour swatch opens its palette inside the window and recolours the tab", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 2);
  const swatchColor = () =>
    app.driver.executeScript(`return getComputedStyle(document.querySelector(arguments[0])).backgroundColor`, `${pane(2)} .pane-header .tc-swatch`);
  const before = await swatchColor();
  await (await app.driver.findElement(By.css(`${pane(2)} .pane-header .tc-swatch`))).click();
  await waitForSelector(app, ".tc-color-popover", 5000);
  assertShownWhole(await shownWhole(app, ".tc-color-popover"), "the colour palette");
  assert.equal(await count(app, ".tc-color-popover .tc-color-option"), 10);
  // From the keyboard: the focus starts on the current colour; the arrow moves it, Enter picks.
  await typeKeys(app, Key.ARROW_RIGHT, Key.ENTER);
  await waitUntil(async () => (await count(app, ".tc-color-popover")) === 0, "the palette to close", 5000);
  await waitUntil(async () => (await swatchColor()) !== before, "the swatch to take the new colour", 5000);
  const tabSwatch = await app.driver.executeScript(
    `return getComputedStyle(document.querySelectorAll(".sb-card-list .tc-swatch")[1]).backgroundColor`,
  );
  assert.equal(tabSwatch, await swatchColor(), "the session card follows");
});

test("renaming a tab from its pane changes its name everywhere at once", async (t) => {
  const { app } = await openWorkspace(t);
  await (await app.driver.findElement(By.css(`${pane(1)} .pane-name`))).click();
  await waitForSelector(app, `${pane(1)} .tc-name-input`, 5000);
  // The field opens with the old name selected.
  await typeKeys(app, "builds", Key.ENTER);
  await waitUntil(async () => (await textOf(app, `${pane(1)} .pane-name`)) === "builds", "the pane's new name", 5000);
  assert.match(await textOf(app, ".tab-item .tab-name"), /builds/);
  assert.equal(await textOf(app, `${pane(1)} .empty-gum-label`), "builds");
  assert.match(await textOf(app, ".sb-card-list .tc-name"), /builds/);

  // Escape leaves the old name.
  await (await app.driver.findElement(By.css(`${pane(1)} .pane-name`))).click();
  await waitForSelector(app, `${pane(1)} .tc-name-input`, 5000);
  await typeKeys(app, "thrown away", Key.ESCAPE);
  await waitUntil(async () => (await count(app, `${pane(1)} .tc-name-input`)) === 0, "the editor to close", 5000);
  assert.equal(await textOf(app, `${pane(1)} .pane-name`), "builds");
});

// Guards a file dialog titled "Attach files to Claude" in a tab where no Claude runs.
test("the attach picker's file dialog names the program in front of the tab, or none", async (t) => {
  const { world, app } = await openWorkspace(t);
  const browse = async () => {
    await (await app.driver.findElement(By.css(`${pane(1)} .send-bar-attach`))).click();
    await (await waitForSelector(app, ".attach-picker-browse", 5000)).click();
  };
  const dialogTitled = async (title) => {
    await waitUntil(() => world.windowIds(title).length === 1, `a file dialog titled ${title}`, 10000);
    world.pressKeys(title, "Escape");
    await waitUntil(() => world.windowIds(title).length === 0, "the dialog to close", 5000);
    await typeKeys(app, Key.ESCAPE);
    await waitUntil(async () => (await count(app, ".attach-picker")) === 0, "the picker to close", 5000);
  };

  await browse();
  await dialogTitled("Attach files");

  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await input.sendKeys("python3", Key.ENTER);
  await waitUntil(async () => /python3/.test(await textOf(app, `${pane(1)} .pane-status-shell`)), "python3 in front", 10000);
  await browse();
  await dialogTitled("Attach files to python3");
});
