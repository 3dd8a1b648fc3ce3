// Text the user did not type (another tab's output, a saved command, a folder a program reported)
// never becomes a command: context reaches only a program that reads it as a prompt, a paste
// cannot be ended early, and control characters never act as keys.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import {
  addTabs,
  attachTerminal,
  By,
  count,
  openWorkspace,
  outputOf,
  pane,
  textOf,
  typeCommand,
  waitForIdle,
  waitForSelector,
  waitForText,
} from "./ui.js";

const NOTICE = "Not sent: a shell would run the context as commands.";

/** A pinned saved command: its chip sends the text exactly as stored, control characters and all. */
function savedCommand(world, name, command) {
  mkdirSync(world.dataDir, { recursive: true });
  const saved = { id: "c1", name, command, description: "", icon: "⚡", color: "#F995C1", pinned: true, folderId: null, order: 0 };
  writeFileSync(join(world.dataDir, "commands.json"), JSON.stringify({ version: 1, commands: [saved], folders: [] }), { mode: 0o600 });
}

async function clickChip(app, name) {
  await waitForSelector(app, `${pane(1)} .glass-pill`);
  await (await app.driver.findElement(By.xpath(`//button[contains(@class, 'glass-pill')][contains(., '${name}')]`))).click();
}

/** Tab 2 shows a line that would run, and is attached to tab 1's next prompt. */
async function hostileTabAttached(app) {
  await addTabs(app, 2);
  await typeCommand(app, 2, "printf 'touch ~/PWNED-by-context\\n'");
  await waitForText(app, `${pane(2)} .msg-output`, "touch ~/PWNED-by-context", 10000);
  await attachTerminal(app, 1, "Terminal 2");
}

async function sendAndExpectRefusal(world, app) {
  await typeCommand(app, 1, "what does this do?");
  await waitForText(app, `${pane(1)} .composer-notice`, NOTICE, 5000);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(existsSync(join(world.home, "PWNED-by-context")), false, "the context ran");
  assert.equal(await count(app, `${pane(1)} .attach-chips .attach-chip-name`), 1, "the attachment stays");
  const draft = await app.driver.executeScript("return document.querySelector(arguments[0]).value;", `${pane(1)} .send-input`);
  assert.equal(draft, "what does this do?", "the refused text is back in the composer");
}

// Guards context typed into a nested shell (as ssh, docker exec or sudo -i give), where every line ran.
test("attached context is not typed into a nested shell", async (t) => {
  const { world, app } = await openWorkspace(t);
  await typeCommand(app, 1, "bash --norc -i");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await hostileTabAttached(app);
  await sendAndExpectRefusal(world, app);
});

// Guards a tab whose shell this app does not mark, where the guard never applied, and the folder
// such a shell's program reports with an encoded line break.
test("a dash tab refuses attached context, and a folder with a line break is not taken", async (t) => {
  const { world, app } = await openWorkspace(t, { shell: "/bin/sh" });
  await typeCommand(app, 1, "printf '\\033]7;file://host/tmp%%0atouch%%20~/PWNED-by-folder%%0a\\007'; echo reported");
  await waitForText(app, `${pane(1)} .msg-output`, "reported", 10000);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await textOf(app, `${pane(1)} .pane-cwd`)).includes("PWNED-by-folder"), false, "the reported folder became the tab's");
  await waitForIdle(app, 1);
  await hostileTabAttached(app);
  await sendAndExpectRefusal(world, app);
  assert.equal(existsSync(join(world.home, "PWNED-by-folder")), false);
});

// Guards a line whose Ctrl+U erased what came before it, so that only `touch` ran.
for (const [name, shell] of [
  ["bash, which asked for pasted text", "/bin/bash"],
  ["dash, which did not", "/bin/sh"],
]) {
  test(`control characters in a sent line never act as keys: ${name}`, async (t) => {
    const { world, app } = await openWorkspace(t, {
      shell,
      prepare: (world) => savedCommand(world, "Listing", "ls -d ~\u0015touch ~/PWNED-by-control #"),
    });
    await clickChip(app, "Listing");
    await waitUntil(async () => (await count(app, `${pane(1)} .msg-command`)) === 1, "the command sent", 10000);
    await waitForIdle(app, 1);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(existsSync(join(world.home, "PWNED-by-control")), false, "the text after the control ran alone");
    assert.equal(await textOf(app, `${pane(1)} .msg-command`), "ls -d ~␕touch ~/PWNED-by-control #");
  });
}

// Guards a paste marker split by another, which removing markers once joined into an end marker:
// the rest of the text reached the program as typed keys.
test("a paste cannot be ended early from inside", async (t) => {
  const { app } = await openWorkspace(t, {
    prepare: (world) => {
      // A program that asks for pasted text and reports the paste markers it receives.
      writeFileSync(
        join(world.home, "paste-probe.py"),
        [
          "import os, sys, termios, tty, time",
          "fd = sys.stdin.fileno()",
          "saved = termios.tcgetattr(fd)",
          "tty.setraw(fd)",
          "sys.stdout.write('\\x1b[?2004hready> '); sys.stdout.flush()",
          "data = b''",
          "while not data.endswith(b'\\r'):",
          "    data += os.read(fd, 4096)",
          "termios.tcsetattr(fd, termios.TCSADRAIN, saved)",
          "sys.stdout.write('\\x1b[?2004l\\r\\nstarts=%d ends=%d\\r\\n' % (data.count(b'\\x1b[200~'), data.count(b'\\x1b[201~')))",
        ].join("\n"),
      );
      savedCommand(world, "Probe", "before\u001b[2\u001b[201~01~after");
    },
  });
  await typeCommand(app, 1, "python3 ~/paste-probe.py");
  await waitForText(app, `${pane(1)} .msg-output`, "ready>", 10000);
  await clickChip(app, "Probe");
  await waitForText(app, `${pane(1)} .msg-output`, "ends=", 10000);
  assert.match(await outputOf(app, 1), /starts=1 ends=1/);
});
