// The terminal behind each tab, driven as a user would: full-screen programs in the live
// terminal, command ends from the shell's marks, fish, and context sent to a program as a paste.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import {
  By,
  Key,
  addTabs,
  attachTerminal,
  clickOn,
  clickTab,
  count,
  openWorkspace,
  pane,
  pressInPage,
  textOf,
  typeCommand,
  waitForIdle,
  waitForSelector,
  waitForText,
} from "./ui.js";

test("vim opens the live terminal, :q brings the transcript back with a note naming it", async (t) => {
  const { app } = await openWorkspace(t);
  await typeCommand(app, 1, "echo before-vim");
  await waitForText(app, `${pane(1)} .msg-output`, "before-vim");
  await waitForIdle(app, 1);

  await typeCommand(app, 1, "vim -u NONE");
  await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
  await waitForText(app, `${pane(1)} .live-terminal .xterm-rows`, "~", 10000);
  // The live terminal has the keys: they go to vim, not to the composer.
  await app.driver.actions().sendKeys(":q", Key.ENTER).perform();
  await waitUntil(async () => (await count(app, `${pane(1)} .live-terminal`)) === 0, "the transcript to come back", 10000);
  await waitForText(app, `${pane(1)} .msg-system`, "Back from vim", 5000);
  await waitForIdle(app, 1);
  const output = await textOf(app, `${pane(1)} .msg-output`);
  assert.ok(!output.includes("~\n~"), `vim's screen stays out of the transcript: ${JSON.stringify(output)}`);
  assert.equal(await textOf(app, `${pane(1)} .send-input`), "", "the composer took none of vim's keys");
});

// Guards the pane's toggle: the header button and Ctrl+` must open the live terminal at any
// time, keys typed there must reach the shell, and closing it must bring the transcript back.
test("the Show terminal button and Ctrl+` show the live terminal, whose keys reach the shell", async (t) => {
  const { app } = await openWorkspace(t);
  await typeCommand(app, 1, "echo ready");
  await waitForText(app, `${pane(1)} .msg-output`, "ready");
  await waitForIdle(app, 1);
  const toggle = `${pane(1)} .pane-terminal-btn`;
  const liveTerminals = () => count(app, `${pane(1)} .live-terminal`);

  await clickOn(app, toggle);
  await waitForSelector(app, `${pane(1)} .live-terminal .xterm-rows`);
  assert.equal(await (await app.driver.findElement(By.css(toggle))).getAttribute("aria-pressed"), "true");
  await app.driver.actions().sendKeys("echo typed-$((6*7))", Key.ENTER).perform();
  await waitForText(app, `${pane(1)} .live-terminal .xterm-rows`, "typed-42", 10000);

  await pressInPage(app, Key.CONTROL, "`");
  await waitUntil(async () => (await liveTerminals()) === 0, "the transcript to come back", 5000);
  assert.equal(await (await app.driver.findElement(By.css(toggle))).getAttribute("aria-pressed"), "false");
  await waitForText(app, `${pane(1)} .msg-output`, "typed-42", 5000);
  await waitForText(app, `${pane(1)} .msg-command`, "echo typed-$((6*7))", 5000);

  await pressInPage(app, Key.CONTROL, "`");
  await waitUntil(async () => (await liveTerminals()) === 1, "the live terminal to open again", 5000);
  await clickOn(app, toggle);
  await waitUntil(async () => (await liveTerminals()) === 0, "the button to close it", 5000);
});

test("false shows exit 1, and the next command typed as its prompt returns runs at once", async (t) => {
  const { app } = await openWorkspace(t);
  await typeCommand(app, 1, "false");
  await waitForText(app, `${pane(1)} .msg-status`, "exit 1");

  await typeCommand(app, 1, "echo one");
  await waitForText(app, `${pane(1)} .msg-output`, "one");
  // The end mark makes the tab idle with the prompt; the pattern rules waited two seconds.
  await waitForIdle(app, 1, 1000);
  await typeCommand(app, 1, "echo two");
  assert.equal(await count(app, `${pane(1)} .prompt-queue`), 0, "the command is run, not queued");
  await waitForText(app, `${pane(1)} .msg-output`, "two", 5000);
});

test("cd under fish moves the tab's directory", async (t) => {
  const { app } = await openWorkspace(t, { shell: "/usr/bin/fish" });
  await typeCommand(app, 1, "mkdir -p ~/fish-place; cd ~/fish-place");
  // HOME is a temporary folder, which is not written as "~".
  await waitForText(app, `${pane(1)} .pane-status-text`, /\/fish-place$/, 10000);
  await typeCommand(app, 1, "echo fish-says-hi");
  await waitForText(app, `${pane(1)} .msg-output`, "fish-says-hi");
});

// Reads the terminal raw with bracketed paste on, as coding agents do, and keeps what it got.
const READER = `
import os, sys, termios, tty
fd = 0
saved = termios.tcgetattr(fd)
tty.setraw(fd)
os.write(1, b"\\x1b[?2004hreader-ready\\r\\n")
data = b""
while not data.endswith(b"\\x1b[201~\\r"):
    data += os.read(fd, 65536)
open(os.path.expanduser("~/received.bin"), "wb").write(data)
termios.tcsetattr(fd, termios.TCSADRAIN, saved)
os.write(1, b"\\x1b[?2004lreader-done\\r\\n")
`;

test("a context block reaches a program reading the terminal raw as one paste", async (t) => {
  const { world, app } = await openWorkspace(t, {
    prepare: (w) => writeFileSync(join(w.home, "reader.py"), READER),
  });
  await addTabs(app, 2);
  await typeCommand(app, 2, "echo context-marker-7");
  await waitForText(app, `${pane(2)} .msg-output`, "context-marker-7");
  await clickTab(app, 1);
  await waitUntil(async () => (await count(app, `${pane(1)}.grid-pane-active`)) === 1, "tab 1 to be active");

  await attachTerminal(app, 1, "Terminal 2");

  // At the bare shell prompt the block would run line by line: refused, the chip stays, and the
  // line comes back to the composer.
  await typeCommand(app, 1, "python3 ~/reader.py");
  await waitForText(app, `${pane(1)} .composer-notice`, "a shell would run the context as commands", 5000);
  assert.equal(await count(app, `${pane(1)} .attach-chips .attach-chip`), 1);
  const composer = await app.driver.findElement(By.css(`${pane(1)} .send-input`));
  await waitUntil(async () => (await composer.getAttribute("value")) === "python3 ~/reader.py", "the refused line back in the composer", 5000);

  // Started with the chip removed, then attached again while the reader waits.
  await clickOn(app, `${pane(1)} .attach-chip-remove`);
  await composer.sendKeys(Key.ENTER);
  await waitForText(app, `${pane(1)} .msg-output`, "reader-ready");
  await attachTerminal(app, 1, "Terminal 2");
  await typeCommand(app, 1, "explain this");
  // A program this app does not know as an agent gets context once the user has agreed.
  await clickOn(app, ".close-question-confirm");

  const received = join(world.home, "received.bin");
  await waitUntil(() => existsSync(received), "the reader to get the paste", 10000);
  await waitForText(app, `${pane(1)} .msg-output`, "reader-done", 10000);
  const text = readFileSync(received, "latin1");
  assert.ok(text.startsWith("\x1b[200~# Context"), JSON.stringify(text.slice(0, 40)));
  assert.equal(text.split("\x1b[200~").length, 2, "one paste");
  assert.ok(text.endsWith("\x1b[201~\r"));
  assert.ok(text.includes("context-marker-7"));
  assert.ok(text.includes("explain this"));
});
