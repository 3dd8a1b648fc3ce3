// The transcript is read from each tab's emulator, with or without the shell marking its
// commands: the echo of a command never shows as its output, redrawn lines show once in their
// final state, the shell's prompt stays out, and a line keeps its whole length whatever the
// pane's width.
import { test } from "node:test";
import assert from "node:assert/strict";
import { addTabs, openWorkspace, outputOf, pane, textOf, typeCommand, waitForIdle, waitForText } from "./ui.js";

/** The text of each output message of a pane, in order. */
function outputMessages(app, position) {
  return app.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((entry) => entry.textContent);`,
    `${pane(position)} .msg-output .msg-pre`,
  );
}

const URL = "https://example.com/" + "a".repeat(186);

for (const [name, shell] of [
  ["a shell that marks its commands", "/bin/bash"],
  ["a shell that marks nothing", "/bin/sh"],
]) {
  test(`output shows once, in its final state, without echo or prompt: ${name}`, async (t) => {
    const { app } = await openWorkspace(t, { shell });
    const cases = [
      ["echo hello-echo", ["hello-echo"]],
      ["printf 'a\\r10%%\\r100%%\\ndone\\n'", ["100%\ndone"]],
      ["printf 'one\\ntwo\\n\\033[2A\\033[Jthree\\n'", ["three"]],
      ["printf 'cost: 5$\\n'", ["cost: 5$"]],
    ];
    let shown = [];
    for (const [command, expected] of cases) {
      await typeCommand(app, 1, command);
      await waitForText(app, `${pane(1)} .msg-output .msg-pre`, expected.at(-1).split("\n").at(-1), 10000);
      await waitForIdle(app, 1);
      shown = [...shown, ...expected];
      // A moment for anything that would come late: a doubled echo, a prompt drawn after the output.
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.deepEqual(await outputMessages(app, 1), shown, `after ${command}`);
    }
    const commands = await textOf(app, `${pane(1)} .msg-command .msg-text`);
    assert.equal(commands, cases.map(([command]) => command).join("\n"));
  });

  test(`a line longer than the terminal is one line, copied whole and wrapped by the pane: ${name}`, async (t) => {
    const { app } = await openWorkspace(t, { shell });
    await typeCommand(app, 1, `printf '%s\\n' ${URL}`);
    await waitForText(app, `${pane(1)} .msg-output .msg-pre`, URL.slice(-20), 10000);
    assert.deepEqual((await outputOf(app, 1)).split("\n"), [URL]);
    const copied = await app.driver.executeScript(
      `const pre = document.querySelector(arguments[0]);
       const range = document.createRange();
       range.selectNodeContents(pre);
       const selection = getSelection();
       selection.removeAllRanges();
       selection.addRange(range);
       return selection.toString();`,
      `${pane(1)} .msg-output .msg-pre`,
    );
    assert.equal(copied, URL);
    // A second pane halves the width: the line wraps again at the pane's edge, as one line.
    await addTabs(app, 2);
    const fits = await app.driver.executeScript(
      `const pre = document.querySelector(arguments[0]);
       return pre.scrollWidth <= pre.clientWidth + 1 && pre.getBoundingClientRect().height > 2 * parseFloat(getComputedStyle(pre).lineHeight);`,
      `${pane(1)} .msg-output .msg-pre`,
    );
    assert.equal(fits, true, "the line wraps inside the narrower pane");
    assert.deepEqual((await outputOf(app, 1)).split("\n"), [URL]);
  });
}
