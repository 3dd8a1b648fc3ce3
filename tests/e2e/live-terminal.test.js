// The live terminal as a full-screen program sees it: exactly the rows and columns its box
// shows, whatever the chips and the composer around it take, and it comes for any program that
// takes the whole screen, with or without the alternate screen.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitUntil } from "./harness.js";
import { count, openWorkspace, pane, textOf, typeCommand, waitForIdle, waitForSelector, waitForText } from "./ui.js";

const live = `${pane(1)} .live-terminal`;

/**
 * The pane's box and the grid of cells it holds, measured in the page: the cell from the rows
 * the emulator drew and a run of its font's characters, the box from the transcript's area
 * (between the pane's header and its status strip) minus the vertical scroll bar's width.
 */
function measure(app) {
  return app.driver.executeScript(
    `const pane = document.querySelector(arguments[0]);
     const box = pane.querySelector(".terminal-pane").getBoundingClientRect();
     const rows = [...pane.querySelectorAll(".xterm-rows > div")];
     const first = rows[0].getBoundingClientRect();
     const probe = document.createElement("span");
     const font = getComputedStyle(pane.querySelector(".xterm-rows"));
     probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font-kerning:none";
     probe.style.fontFamily = font.fontFamily;
     probe.style.fontSize = font.fontSize;
     probe.textContent = "W".repeat(100);
     document.body.append(probe);
     const cellWidth = probe.getBoundingClientRect().width / 100;
     probe.remove();
     const scrollBar = pane.querySelector(".xterm-scrollable-element > .scrollbar.vertical");
     const right = box.right - (scrollBar ? scrollBar.getBoundingClientRect().width : 0);
     const lastShown = rows.map((row) => row.getBoundingClientRect()).at(-1);
     const composer = pane.querySelector(".send-bar-wrap").getBoundingClientRect();
     return {
       drawnRows: rows.length,
       lastRowBottom: lastShown.bottom,
       boxBottom: box.bottom,
       composerTop: composer.top,
       composerHeight: composer.height,
       // Whole cells from where the emulator starts drawing to the box's edges.
       rows: Math.floor((box.bottom - first.top) / first.height + 1e-6),
       columns: Math.floor((right - first.left) / cellWidth + 1e-6),
       texts: rows.map((row) => row.textContent.trimEnd()),
     };`,
    pane(1),
  );
}

async function focusLiveTerminal(app) {
  await app.driver.executeScript(`document.querySelector(arguments[0] + " .xterm-helper-textarea").focus();`, pane(1));
}

test("vim's status line sits inside the box, also after the composer grows, and stty size is the box's grid", async (t) => {
  const { world, app } = await openWorkspace(t);
  await typeCommand(app, 1, "vim -u NONE -c 'set laststatus=2'");
  await waitForText(app, `${live} .xterm-rows`, "[No Name]", 10000);
  // vim redraws after a resize; the status line is where vim believes the last rows are.
  const statusShown = async () => {
    const shape = await measure(app);
    const statusRow = shape.texts.findIndex((text) => text.startsWith("[No Name]"));
    return { shape, statusRow };
  };
  let { shape, statusRow } = await statusShown();
  assert.equal(shape.drawnRows, shape.rows, `the emulator draws the rows its box holds: ${JSON.stringify(shape)}`);
  assert.equal(statusRow, shape.rows - 2, "vim's status line is the second row from the box's foot");
  assert.ok(shape.lastRowBottom <= shape.boxBottom + 0.5, "the last row ends inside the box");
  assert.ok(shape.boxBottom <= shape.composerTop, "the box ends above the composer");

  // The composer grows with its draft (real key presses: text, then Shift+Enter for new lines).
  const before = shape;
  await app.driver.executeScript(`document.querySelector(arguments[0] + " .send-input").focus();`, pane(1));
  world.typeText("Pimlet", "one");
  world.pressKeys("Pimlet", "shift+Return", "shift+Return", "shift+Return");
  await waitUntil(async () => (await measure(app)).composerHeight > before.composerHeight + 20, "the composer to grow", 5000);
  await waitUntil(
    async () => {
      ({ shape, statusRow } = await statusShown());
      return shape.drawnRows === shape.rows && statusRow === shape.rows - 2 && shape.rows < before.rows;
    },
    "vim to be given the smaller box",
    5000,
  ).catch((error) => assert.fail(`${error.message}: ${JSON.stringify(shape)}`));
  assert.ok(shape.lastRowBottom <= shape.boxBottom + 0.5 && shape.boxBottom <= shape.composerTop);

  // Back in vim: quit, and ask the terminal itself for its size in the live terminal.
  await focusLiveTerminal(app);
  world.typeText("Pimlet", ":q\n");
  await waitUntil(async () => (await count(app, live)) === 0, "vim to quit", 10000);
  await waitForIdle(app, 1);
  await (await app.driver.findElement({ css: `${pane(1)} .pane-terminal-btn` })).click();
  await waitForSelector(app, `${live} .xterm-rows`);
  await focusLiveTerminal(app);
  world.typeText("Pimlet", "clear; stty size\n");
  await waitUntil(async () => (await measure(app)).texts.some((text) => /^\d+ \d+$/.test(text)), "stty's answer", 10000);
  shape = await measure(app);
  const answer = shape.texts.find((text) => /^\d+ \d+$/.test(text));
  assert.equal(answer, `${shape.rows} ${shape.columns}`, `stty size against the box's grid: ${JSON.stringify(shape)}`);
});

test("top takes the whole screen without the alternate screen: it gets the live terminal and q typed there quits it", async (t) => {
  const { world, app } = await openWorkspace(t);
  await typeCommand(app, 1, "echo before-top");
  await waitForText(app, `${pane(1)} .msg-output`, "before-top");
  await waitForIdle(app, 1);

  await typeCommand(app, 1, "top");
  await waitForText(app, `${live} .xterm-rows`, "load average", 10000);
  world.typeText("Pimlet", "q");
  await waitUntil(async () => (await count(app, live)) === 0, "top to quit and the transcript to come back", 10000);
  await waitForText(app, `${pane(1)} .msg-system`, "Back from top", 5000);
  await waitForIdle(app, 1);
  const output = await textOf(app, `${pane(1)} .msg-output`);
  assert.ok(!output.includes("load average"), `top's screen stays out of the transcript: ${JSON.stringify(output.slice(-400))}`);
  assert.equal(await textOf(app, `${pane(1)} .send-input`), "", "the composer took none of top's keys");
});
