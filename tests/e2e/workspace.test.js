import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import {
  By,
  Key,
  Origin,
  addTabs,
  clickOn,
  clickTab,
  count,
  openWorkspace,
  pane,
  pressInPage,
  saveScreenshot,
  textOf,
  typeCommand,
  waitForSelector,
  waitForIdle,
  waitForText,
  waitForWorkspace,
} from "./ui.js";

async function paneRects(app) {
  return app.driver.executeScript(`
    return [...document.querySelectorAll(".terminal-grid > .grid-pane")].map((p) => {
      const r = p.getBoundingClientRect();
      return { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height) };
    });`);
}

const near = (a, b) => Math.abs(a - b) <= 3;

test("a new tab shows the gum pack, then runs a command as a bubble and its bare output", async (t) => {
  const { app } = await openWorkspace(t, { prepare: (world) => {
    writeFileSync(join(world.home, "alpha-notes.txt"), "a\n");
    mkdirSync(join(world.home, "beta-dir"));
  } });

  await waitForSelector(app, `${pane(1)} .empty-state img.empty-gum`);
  const gum = await app.driver.executeScript(
    `const img = document.querySelector(arguments[0]); return { src: img.getAttribute("src"), loaded: img.complete && img.naturalWidth > 0 };`,
    `${pane(1)} .empty-state img.empty-gum`,
  );
  assert.deepEqual(gum, { src: "/gum/5.svg", loaded: true });
  assert.equal(await textOf(app, `${pane(1)} .empty-headline`), "Unwrap afresh idea.");
  assert.equal(await textOf(app, `${pane(1)} .empty-headline .accent`), "fresh idea.");

  await typeCommand(app, 1, "ls");
  await waitForText(app, `${pane(1)} .msg-command`, "ls");
  const listing = await waitForText(app, `${pane(1)} .msg-output`, "beta-dir");
  assert.match(listing, /alpha-notes\.txt/);
  const lines = listing.split("\n").map((line) => line.trim());
  assert.ok(!lines.includes("ls"), `the echo stays out: ${JSON.stringify(listing)}`);
  assert.ok(!/[$#%]\s*$/m.test(listing), `no prompt line: ${JSON.stringify(listing)}`);
  assert.equal(await count(app, `${pane(1)} .empty-state`), 0);
});

test("the gum's float waits while another window has the focus, and is left out for less motion", async (t) => {
  const { world, app } = await openWorkspace(t);
  const motion = () =>
    app.driver.executeScript(`return [
      document.documentElement.dataset.windowActive,
      getComputedStyle(document.querySelector(".empty-gum-wrapper")).animationPlayState,
    ].join(" ");`);
  await waitUntil(async () => (await motion()) === "true running", "the float to run in the focused window", 5000);

  await clickOn(app, ".sidebar-settings-btn");
  await app.waitForWindowCount(2);
  world.focusWindow("Settings");
  await waitUntil(async () => (await motion()) === "false paused", "the float to wait behind the settings window", 5000);

  world.focusWindow("Pimlet");
  await waitUntil(async () => (await motion()) === "true running", "the float to go on in the main window", 5000);

  // A desktop that asks for less motion gets the pack at rest, not floating.
  world.setDesktopMotion(false);
  const again = await world.launch();
  await waitForWorkspace(again);
  const floatAnimations = () =>
    again.driver.executeScript(
      `return document.querySelector(".empty-gum-wrapper").getAnimations().filter((a) => a.animationName === "gumFloat" && a.playState === "running").length;`,
    );
  await waitUntil(async () => (await floatAnimations()) === 0, "the float to be left out", 5000);
});

test("Enter queues while a command runs; the queue drains after it; stop and Ctrl+C interrupt", async (t) => {
  const { app } = await openWorkspace(t);

  // A command that keeps printing: one quiet for two seconds would take the text directly.
  await typeCommand(app, 1, "for i in $(seq 1 20); do echo tick $i; sleep 0.4; done; echo first-done");
  await waitForSelector(app, `${pane(1)} .send-button-stop`);
  await typeCommand(app, 1, "echo queued-next");
  await waitForText(app, `${pane(1)} .prompt-queue .queue-card-text`, "echo queued-next", 2000);
  assert.match(await textOf(app, `${pane(1)} .prompt-queue-label`), /Queued \(1\)/);

  await waitForText(app, `${pane(1)} .msg-output`, "first-done", 15000);
  const after = await waitForText(app, `${pane(1)} .msg-output`, "queued-next", 15000);
  assert.ok(after.indexOf("first-done") < after.indexOf("queued-next"));
  await waitUntil(async () => (await count(app, `${pane(1)} .prompt-queue`)) === 0, "the queue to empty");
  const idle = () => waitForIdle(app, 1, 10000);
  await idle();

  // The stop button writes the interrupt character; the shell is free again long before 30 s.
  await typeCommand(app, 1, "sleep 30");
  await clickOn(app, `${pane(1)} .send-button-stop`);
  await waitUntil(async () => (await count(app, `${pane(1)} .send-button-stop`)) === 0, "the stop button to go", 10000);
  await idle();
  await typeCommand(app, 1, "echo after-stop");
  await waitForText(app, `${pane(1)} .msg-output`, "after-stop", 10000);
  await idle();

  // Control+C in the composer does the same and keeps the draft.
  await typeCommand(app, 1, "sleep 30");
  await waitForSelector(app, `${pane(1)} .send-button-stop`);
  const input = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await input.sendKeys("kept draft");
  await input.sendKeys(Key.chord(Key.CONTROL, "c"));
  await waitUntil(async () => (await count(app, `${pane(1)} .send-button-stop`)) === 0, "Ctrl+C to end the sleep", 10000);
  assert.equal(await input.getAttribute("value"), "kept draft");
});

test("three and five panes take the grid's layouts, and closing a tab moves the others up", async (t) => {
  const { app } = await openWorkspace(t);
  await addTabs(app, 3);
  assert.equal(await (await app.driver.findElement(By.css(".terminal-grid"))).getAttribute("data-count"), "3");
  let [first, second, third] = await paneRects(app);
  assert.ok(near(first.w, second.w + third.w + 1), "the first pane spans the top row");
  assert.ok(near(second.y, third.y) && second.y > first.y, "two panes share the bottom row");

  await addTabs(app, 5);
  const five = await paneRects(app);
  assert.ok(near(five[0].y, five[2].y), "panes 1 to 3 fill the top row");
  assert.ok(near(five[3].y, five[4].y) && five[3].y > five[0].y);
  assert.ok(near(five[4].w, five[1].w + five[2].w + 1), "pane 5 spans two columns");
  assert.ok(near(five[3].x, five[0].x));

  const names = async () => (await textOf(app, ".terminal-grid .pane-name")).split("\n");
  const before = await names();
  await (await app.driver.findElement(By.css(`${pane(1)} .pane-close-btn`))).click();
  await waitUntil(async () => (await count(app, ".grid-pane")) === 4, "four panes");
  assert.deepEqual(await names(), before.slice(1));
  assert.equal(await (await app.driver.findElement(By.css(".terminal-grid"))).getAttribute("data-count"), "4");
  // The pane now first shows the first pane's pack and headline.
  assert.equal(await textOf(app, `${pane(1)} .empty-headline .accent`), "fresh idea.");
});

test("menu shortcuts act on tabs: Ctrl+Shift+T, Ctrl+Shift+W, Ctrl+1..9, Ctrl+Shift+K and Ctrl+Shift+B", async (t) => {
  const { world, app } = await openWorkspace(t);
  const activeName = () => textOf(app, ".tab-item.active .tab-name");

  world.pressKeys("Pimlet", "ctrl+shift+t");
  await waitUntil(async () => (await count(app, ".grid-pane")) === 2, "Ctrl+Shift+T to open a tab");
  world.pressKeys("Pimlet", "ctrl+shift+t");
  await waitUntil(async () => (await count(app, ".grid-pane")) === 3, "a third tab");
  assert.match(await activeName(), /Terminal 3/);

  world.pressKeys("Pimlet", "ctrl+1");
  await waitUntil(async () => /Terminal 1/.test(await activeName()), "Ctrl+1 to select the first tab");
  world.pressKeys("Pimlet", "ctrl+2");
  await waitUntil(async () => /Terminal 2/.test(await activeName()), "Ctrl+2 to select the second tab");

  world.pressKeys("Pimlet", "ctrl+shift+w");
  await waitUntil(async () => (await count(app, ".grid-pane")) === 2, "Ctrl+Shift+W to close the active tab");
  assert.ok(!(await textOf(app, ".tab-item .tab-name")).includes("Terminal 2"));

  world.pressKeys("Pimlet", "ctrl+1");
  await waitUntil(async () => /Terminal 1/.test(await activeName()), "the first tab again");
  await typeCommand(app, 1, "echo before-clear");
  await waitForText(app, `${pane(1)} .msg-output`, "before-clear");
  world.pressKeys("Pimlet", "ctrl+shift+k");
  await waitForSelector(app, `${pane(1)} .empty-state`, 5000);
  await typeCommand(app, 1, "echo shell-still-here");
  await waitForText(app, `${pane(1)} .msg-output`, "shell-still-here");

  const sidebarShown = () => app.driver.executeScript(`const s = document.querySelector(".sidebar"); return !!s && s.offsetWidth > 0;`);
  assert.equal(await sidebarShown(), true);
  world.pressKeys("Pimlet", "ctrl+shift+b");
  await waitUntil(async () => !(await sidebarShown()), "Ctrl+Shift+B to hide the sidebar");
  world.pressKeys("Pimlet", "ctrl+shift+b");
  await waitUntil(sidebarShown, "Ctrl+Shift+B to show it again");
});

test("the palette finds a tab by its directory and runs an unknown query as a command", async (t) => {
  const { app } = await openWorkspace(t, {
    prepare: (w) => mkdirSync(join(w.home, "projects", "gumball-api"), { recursive: true }),
  });
  await addTabs(app, 2);
  await typeCommand(app, 2, "cd ~/projects/gumball-api");
  await waitForText(app, `${pane(2)} .pane-header, ${pane(2)} .glass-pill`, "gumball-api");
  await clickTab(app, 1);
  await waitUntil(async () => /Terminal 1/.test(await textOf(app, ".tab-item.active .tab-name")), "tab 1 active");

  await pressInPage(app, Key.CONTROL, Key.SHIFT, "p");
  const input = await waitForSelector(app, ".cmd-palette-input");
  await input.sendKeys("gumball");
  await waitForText(app, ".cmd-palette-item.selected", "gumball-api");
  await input.sendKeys(Key.ENTER);
  await waitUntil(async () => /Terminal 2/.test(await textOf(app, ".tab-item.active .tab-name")), "the palette to select tab 2");
  assert.equal(await count(app, ".cmd-palette"), 0);

  await pressInPage(app, Key.CONTROL, Key.SHIFT, "p");
  const again = await waitForSelector(app, ".cmd-palette-input");
  await again.sendKeys("echo from-the-palette");
  await waitForText(app, ".cmd-palette-item.selected", "Run: echo from-the-palette");
  await again.sendKeys(Key.ENTER);
  await waitForText(app, `${pane(2)} .msg-output`, "from-the-palette");
});

test("the search bar finds matches in the active transcript and steps through them", async (t) => {
  const { app } = await openWorkspace(t);
  await typeCommand(app, 1, "printf 'needle %s\\n' 1 2 3 4 5");
  await waitForText(app, `${pane(1)} .msg-output`, "needle 5");

  await pressInPage(app, Key.CONTROL, "f");
  const input = await waitForSelector(app, ".search-bar-input");
  await input.sendKeys("NEEDLE");
  // Five lines of output and the command bubble.
  await waitForText(app, ".search-bar-count", "1 of 6", 5000);
  await input.sendKeys(Key.ENTER);
  await waitForText(app, ".search-bar-count", "2 of 6", 5000);
  await input.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
  await waitForText(app, ".search-bar-count", "1 of 6", 5000);
  await input.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
  await waitForText(app, ".search-bar-count", "6 of 6", 5000);
  await clickOn(app, ".search-bar-case");
  await waitForText(app, ".search-bar-count", "No matches", 5000);

  await pressInPage(app, Key.CONTROL, "f");
  await waitUntil(async () => (await count(app, ".search-bar")) === 0, "Ctrl+F to close the bar");
});

// Each output's last lines are drawn in a moment, and after each one the view must be at its end.
const LONG_OUTPUTS = [
  "seq 1 3000; echo long-done-1",
  "seq 1 3000; echo long-done-2",
  "seq 1 3000; echo long-done-3",
  // Bursts over two seconds, each one taller than the view.
  "for i in $(seq 1 8); do seq 1 400; sleep 0.25; done; echo long-done-4",
];

/** How far the pane's transcript is from its end, and where its messages and "↓" button are drawn. */
function transcriptView(app, position) {
  return app.driver.executeScript(
    `const pane = document.querySelector(arguments[0]);
     const scroll = pane.querySelector(".terminal-scroll");
     const box = (element) => { const r = element.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
     const messages = [...pane.querySelectorAll(".message-list [data-message-id]")];
     const button = pane.querySelector(".scroll-bottom-btn");
     return {
       top: scroll.scrollTop,
       fromEnd: scroll.scrollHeight - scroll.scrollTop - scroll.clientHeight,
       view: box(scroll),
       messages: messages.map(box),
       button: button ? box(button) : null,
     };`,
    pane(position),
  );
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

async function waitForTranscriptEnd(app, what) {
  let last;
  const atEnd = async () => {
    last = await transcriptView(app, 1);
    return last.fromEnd <= 1 && last.messages.at(-1).bottom <= last.view.bottom;
  };
  await waitUntil(atEnd, `the transcript's end in view after ${what}`, 3000).catch((error) => {
    throw new Error(`${error.message}: ${last.fromEnd} px from it`);
  });
}

async function runToEnd(app, command, marker) {
  await typeCommand(app, 1, command);
  await waitForText(app, `${pane(1)} .msg-output`, marker, 20000);
  await waitForIdle(app, 1);
}

/** Ways the user scrolls the pane's transcript up a little from its end. */
const SCROLLS_UP = [
  ["the wheel", (app, transcript) => app.driver.actions().scroll(0, 0, 0, -120, transcript).perform()],
  [
    "the scroll bar",
    async (app, transcript) => {
      const { x, y, width, height } = await transcript.getRect();
      const grip = { x: Math.round(x + width - 2), y: Math.round(y + height - 10), origin: Origin.VIEWPORT };
      await app.driver.actions().move(grip).press().move({ ...grip, y: grip.y - 60, duration: 200 }).release().perform();
    },
  ],
];

test("the transcript follows long outputs to their end until the user scrolls up, and ↓ follows again", async (t) => {
  const { app } = await openWorkspace(t);
  for (const [index, command] of LONG_OUTPUTS.entries()) {
    await runToEnd(app, command, `long-done-${index + 1}`);
    await waitForTranscriptEnd(app, JSON.stringify(command));
  }

  const transcript = await app.driver.findElement(By.css(`${pane(1)} .terminal-scroll`));
  for (const [index, [way, scrollUp]] of SCROLLS_UP.entries()) {
    await scrollUp(app, transcript);
    await waitForSelector(app, `${pane(1)} .scroll-bottom-btn`, 3000);
    // A little way up from the end the last output is still in view, and the button beside it.
    const scrolledUp = await transcriptView(app, 1);
    assert.ok(scrolledUp.fromEnd > 0, `${way}: scrolled up`);
    const shown = scrolledUp.messages.filter((message) => overlaps(message, scrolledUp.view));
    assert.ok(shown.length > 0, `${way}: messages in view`);
    for (const message of shown) {
      assert.ok(!overlaps(message, scrolledUp.button), `${way}: the button ${JSON.stringify(scrolledUp.button)} covers ${JSON.stringify(message)}`);
    }

    const marker = `scrolled-up-${index + 1}`;
    await runToEnd(app, `seq 1 3000; echo ${marker}`, marker);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal((await transcriptView(app, 1)).top, scrolledUp.top, `${way}: new output leaves the view where the user put it`);

    await clickOn(app, `${pane(1)} .scroll-bottom-btn`);
    await waitForTranscriptEnd(app, "the ↓ button");
    await waitUntil(async () => (await count(app, `${pane(1)} .scroll-bottom-btn`)) === 0, "the button to go at the end", 3000);
    await runToEnd(app, `seq 1 3000; echo followed-${index + 1}`, `followed-${index + 1}`);
    await waitForTranscriptEnd(app, `following again after ${way}`);
  }
});

test("the search bar finds a line inside a folded output and unfolds the output to show it", async (t) => {
  const { app } = await openWorkspace(t);
  // Through a pipe seq writes in blocks, so the output is folded from its first batch on.
  await runToEnd(app, "seq -f 'row-%g' 1 5000 | cat", "row-5000");
  assert.equal(await textOf(app, `${pane(1)} .msg-expand-btn`), "Show 4970 more lines");

  await pressInPage(app, Key.CONTROL, "f");
  const input = await waitForSelector(app, ".search-bar-input");
  await input.sendKeys("row-2500");
  await waitForText(app, ".search-bar-count", "1 of 1", 5000);
  await input.sendKeys(Key.ENTER);
  await waitUntil(async () => (await count(app, `${pane(1)} .msg-expand-btn`)) === 0, "the output to unfold", 5000);
  const currentMatch = () =>
    app.driver.executeScript(
      `const [range] = CSS.highlights.get("pimlet-search-current") ?? [];
       if (!range) return null;
       const drawn = range.getBoundingClientRect();
       const view = document.querySelector(arguments[0]).getBoundingClientRect();
       return { text: range.toString(), inView: drawn.height > 0 && drawn.top >= view.top && drawn.bottom <= view.bottom };`,
      `${pane(1)} .terminal-scroll`,
    );
  let last;
  await waitUntil(
    async () => {
      last = await currentMatch();
      return last?.text === "row-2500" && last.inView;
    },
    "the match to be drawn in view as the current one",
    5000,
  ).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(last)}`);
  });
  assert.equal(await textOf(app, ".search-bar-count"), "1 of 1");
});

test("light and dark themes from the stored preference both render three panes", async (t) => {
  const backgrounds = [];
  for (const theme of ["light", "dark"]) {
    const { app } = await openWorkspace(t, { prepare: (world) => {
      mkdirSync(world.dataDir, { recursive: true, mode: 0o700 });
      writeFileSync(join(world.dataDir, "preferences.json"), JSON.stringify({ version: 1, theme }), { mode: 0o600 });
    } });
    await waitUntil(
      async () => (await app.driver.executeScript(`return document.documentElement.getAttribute("data-theme")`)) === theme,
      `the ${theme} theme`,
    );
    await addTabs(app, 3);
    await typeCommand(app, 1, "printf '\\033[32mgreen\\033[0m \\033[1;35mbold magenta\\033[0m plain\\n'");
    await waitForText(app, `${pane(1)} .msg-output`, "bold magenta");
    const background = await app.driver.executeScript(`return getComputedStyle(document.querySelector(".grid-pane")).backgroundColor`);
    const file = await saveScreenshot(app, `workspace-${theme}-3-panes.png`);
    t.diagnostic(`${theme}: ${file} (pane background ${background})`);
    backgrounds.push(background);
  }
  assert.notEqual(backgrounds[0], backgrounds[1], "the two themes draw different surfaces");
});

test("a seventh tab opens in the overflow window, which shows it as its own workspace", async (t) => {
  const { world, app } = await openWorkspace(t);
  await addTabs(app, 6);
  const plus = await app.driver.findElement(By.css(".tab-actions .icon-btn"));
  assert.equal(await plus.getAttribute("title"), "New Terminal (Ctrl+Shift+T)", "a seventh goes to the overflow window");

  world.pressKeys("Pimlet", "ctrl+shift+t");
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app);
  assert.equal(await app.driver.getTitle(), "Pimlet");
  assert.equal(await count(app, ".app.app-overflow .sidebar"), 0);
  assert.equal(await count(app, ".grid-pane"), 1);
  await typeCommand(app, 1, "echo in-overflow");
  await waitForText(app, `${pane(1)} .msg-output`, "in-overflow");
  await app.switchToLabel("main");
  assert.equal(await count(app, ".grid-pane"), 6);
});
