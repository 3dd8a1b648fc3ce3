// Where a send goes while a command runs, decided from the terminal itself: to whoever reads it
// (a `read`, a password prompt, the shell's continuation prompt), to the queue while the program
// is busy, and never to the shell's prompt once the program it was typed for has ended.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { byText, count, openWorkspace, outputOf, pane, textOf, waitForIdle, waitForSelector, waitForText } from "./ui.js";

const composer = `${pane(1)} .send-input`;

function placeholder(app) {
  return app.driver.executeScript("return document.querySelector(arguments[0]).placeholder;", composer);
}

async function waitForPlaceholder(app, wanted) {
  await waitUntil(async () => (await placeholder(app)) === wanted, `the composer to say ${JSON.stringify(wanted)} (it says ${JSON.stringify(await placeholder(app))})`, 5000);
}

/** Types a line with real key presses into the focused composer and presses Enter. */
function typeLine(world, text) {
  world.typeText("Pimlet", text);
  world.pressKeys("Pimlet", "Return");
}

async function openShell(t) {
  const { world, app } = await openWorkspace(t);
  await (await waitForSelector(app, composer)).click();
  return { world, app };
}

/** Every file under `folder`, for a search of what the app kept. */
function filesUnder(folder) {
  return readdirSync(folder, { recursive: true })
    .map((name) => join(folder, String(name)))
    .filter((path) => statSync(path, { throwIfNoEntry: false })?.isFile());
}

// Guards an answer to `read` that was queued and ran as a command once the read timed out.
test("an answer typed while the shell's read waits goes to the read, not to a later prompt", async (t) => {
  const { world, app } = await openShell(t);
  typeLine(world, `read -t 8 -p 'Your name: ' a; echo "got:$a"`);
  await waitForText(app, `${pane(1)} .msg-output`, "Your name:", 10000);
  await waitForPlaceholder(app, "Send to bash...");
  typeLine(world, "touch SHOULD_NOT_EXIST");
  await waitForText(app, `${pane(1)} .msg-output`, "got:touch SHOULD_NOT_EXIST", 10000);
  await waitForIdle(app, 1);
  assert.equal(await count(app, `${pane(1)} .queue-card`), 0);
  assert.equal(existsSync(join(world.home, "SHOULD_NOT_EXIST")), false);
});

// Guards passwords shown while typed and kept in the transcript as a command bubble.
for (const [name, command, done] of [
  ["the shell's read -s", `read -s -p 'Password: ' pw; echo; echo "length:\${#pw}"`, "length:11"],
  ["getpass", `python3 -c 'import getpass; print("length:" + str(len(getpass.getpass())))'`, "length:11"],
]) {
  test(`a password asked by ${name} is masked as typed and kept nowhere`, async (t) => {
    const { world, app } = await openShell(t);
    typeLine(world, command);
    await waitForText(app, `${pane(1)} .msg-output`, "Password:", 10000);
    await waitUntil(async () => (await count(app, `${composer}.send-input-secret`)) === 1, "the composer to mask what is typed", 5000);
    world.typeText("Pimlet", "hunter2 xyz");
    const shown = await app.driver.executeScript("return getComputedStyle(document.querySelector(arguments[0])).webkitTextSecurity;", composer);
    assert.equal(shown, "disc");
    world.pressKeys("Pimlet", "Return");
    await waitForText(app, `${pane(1)} .msg-output`, done, 10000);
    await waitForIdle(app, 1);
    await waitForText(app, `${pane(1)} .msg-system`, "Sent a hidden answer", 5000);
    assert.equal(await count(app, `${composer}.send-input-secret`), 0, "the next line is shown again");
    const page = await app.driver.executeScript("return document.body.innerText;");
    assert.equal(page.includes("hunter2"), false, "the page shows the password nowhere");
    // What the app saves (sessions, history, searches) holds it nowhere either.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    for (const file of filesUnder(join(world.home, ".local", "share"))) {
      assert.equal(readFileSync(file).includes("hunter2"), false, `${file} keeps the password`);
    }
  });
}

// Guards a tab stuck at the continuation prompt: the next line queued for ever, Stop ignored.
test("an unclosed quote takes the next line, and Ctrl+C frees the tab", async (t) => {
  const { world, app } = await openShell(t);
  typeLine(world, 'echo "first');
  await waitForPlaceholder(app, "Send to bash...");
  typeLine(world, 'second"');
  await waitForText(app, `${pane(1)} .msg-output`, "first\nsecond", 10000);
  await waitForIdle(app, 1);

  typeLine(world, 'echo "never closed');
  await waitForPlaceholder(app, "Send to bash...");
  world.pressKeys("Pimlet", "ctrl+c");
  await waitForIdle(app, 1, 5000);
  typeLine(world, "echo free-again");
  await waitForText(app, `${pane(1)} .msg-output`, "free-again", 10000);
});

// Guards text typed during a quiet command being written at once, into the command's output.
test("a line typed while a command is quiet waits in the queue and runs once, after it", async (t) => {
  const { world, app } = await openShell(t);
  typeLine(world, "sleep 4; echo slept");
  await waitForPlaceholder(app, "Queue a command...");
  // Past the time after which a quiet program used to be taken for waiting.
  await new Promise((resolve) => setTimeout(resolve, 2500));
  typeLine(world, "echo after-the-sleep");
  await waitUntil(async () => (await count(app, `${pane(1)} .queue-card`)) === 1, "the line in the queue", 5000);
  await waitForText(app, `${pane(1)} .msg-output`, "after-the-sleep", 15000);
  await waitForIdle(app, 1);
  const commands = (await textOf(app, `${pane(1)} .msg-command`)).split("\n");
  assert.deepEqual(commands.filter((text) => text === "echo after-the-sleep"), ["echo after-the-sleep"]);
  assert.equal((await outputOf(app, 1)).split("\n").filter((line) => line.includes("after-the-sleep")).length, 1);
});

// Guards a line typed for a REPL running as a shell command once the REPL had ended.
test("a line queued for a program that then ends is held, marked, until the user sends it", async (t) => {
  const { world, app } = await openShell(t);
  typeLine(world, "python3 -q");
  await waitForPlaceholder(app, "Send to python3...");
  typeLine(world, "import time, sys; time.sleep(3); sys.exit()");
  await waitForPlaceholder(app, "Queue a command...");
  typeLine(world, "echo held-line");
  await waitUntil(async () => (await count(app, `${pane(1)} .queue-card`)) === 1, "the line in the queue", 5000);
  await waitForIdle(app, 1, 15000);
  await waitForText(app, `${pane(1)} .queue-card-held-note`, "Not sent: python3 has ended", 5000);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal((await outputOf(app, 1)).includes("held-line"), false, "the held line did not run");

  await (await app.driver.findElement(byText("button", "queue-card-send", "Send"))).click();
  await waitForText(app, `${pane(1)} .msg-output`, "held-line", 10000);
  assert.equal(await count(app, `${pane(1)} .queue-card`), 0);
});

// Guards the leading space that keeps a secret out of bash's history (HISTCONTROL=ignorespace).
test("a command typed with a leading space stays out of the shell's history", async (t) => {
  const { world, app } = await openShell(t);
  typeLine(world, "HISTCONTROL=ignorespace");
  await waitForIdle(app, 1);
  typeLine(world, " export API_TOKEN=not-in-history");
  await waitForIdle(app, 1);
  typeLine(world, "history | tail -n 3; echo listed");
  await waitForText(app, `${pane(1)} .msg-output`, "listed", 10000);
  assert.equal((await outputOf(app, 1)).includes("API_TOKEN"), false);
});
