// Where the keyboard is: typed through the X server into whatever has the focus, a command must
// run in the tab the user chose, however it was chosen.
import { test } from "node:test";
import { waitUntil } from "./harness.js";
import { By, Key, clickOn, clickTab, count, openWorkspace, pane, textOf, waitForSelector, waitForText } from "./ui.js";

test("the keyboard goes to the chosen tab: at launch, after a new tab, by keys, by a click and by the palette", async (t) => {
  const { world, app } = await openWorkspace(t);
  let sent = 0;
  // Types a command where the keyboard is, and waits for it to run in the tab at `position`.
  const runsIn = async (position, how) => {
    sent += 1;
    const marker = `typed-${sent}`;
    world.typeText("Pimlet", `echo ${marker}`);
    world.pressKeys("Pimlet", "Return");
    await waitForText(app, `${pane(position)} .msg-output`, marker, 10000).catch(async () => {
      const where = await textOf(app, ".terminal-grid .msg-output");
      throw new Error(`${how}: "${marker}" did not run in tab ${position} (outputs: ${JSON.stringify(where.slice(-300))})`);
    });
  };
  const panes = () => count(app, ".grid-pane");

  await runsIn(1, "at launch");
  for (const wanted of [2, 3]) {
    world.pressKeys("Pimlet", "ctrl+shift+t");
    await waitUntil(async () => (await panes()) === wanted, `tab ${wanted}`);
    await runsIn(wanted, "after a new tab");
  }

  const keys = [
    ["ctrl+1", 1],
    ["ctrl+Tab", 2],
    ["ctrl+Next", 3],
    ["ctrl+Next", 1],
    ["ctrl+shift+Tab", 3],
    ["ctrl+Prior", 2],
    ["ctrl+2", 2],
  ];
  for (const [key, position] of keys) {
    world.pressKeys("Pimlet", key);
    await runsIn(position, key);
  }

  await clickTab(app, 1);
  await runsIn(1, "a click on the tab strip");
  // A click on another pane's transcript.
  await clickOn(app, `${pane(3)} .terminal-scroll`);
  await runsIn(3, "a click on the pane");
  await (await app.driver.findElement(By.css(".sb-card-list .session-card:nth-child(2) .session-card-cwd"))).click();
  await runsIn(2, "a click on the session card");

  world.pressKeys("Pimlet", "ctrl+shift+p");
  const input = await waitForSelector(app, ".cmd-palette-input");
  await input.sendKeys("Terminal 1");
  await waitForText(app, ".cmd-palette-item.selected", "Terminal 1");
  await input.sendKeys(Key.ENTER);
  await waitUntil(async () => (await count(app, ".cmd-palette")) === 0, "the palette to close");
  await runsIn(1, "the palette");
});

test("a tab whose live terminal shows gets the keys there when chosen", async (t) => {
  const { world, app } = await openWorkspace(t);
  world.pressKeys("Pimlet", "ctrl+shift+t");
  await waitUntil(async () => (await count(app, ".grid-pane")) === 2, "a second tab");
  await clickOn(app, `${pane(1)} .pane-terminal-btn`);
  await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
  world.pressKeys("Pimlet", "ctrl+2");
  await waitUntil(
    async () => (await count(app, `${pane(2)} .send-input:focus`)) === 1,
    "tab 2's composer to have the keys",
  );
  world.pressKeys("Pimlet", "ctrl+1");
  world.typeText("Pimlet", "echo live-$((6*7))");
  world.pressKeys("Pimlet", "Return");
  await waitForText(app, `${pane(1)} .live-terminal .xterm-rows`, "live-42", 10000);
});
