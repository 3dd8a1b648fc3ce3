// Attention that reaches the user: desktop notifications for background tabs, on a session bus of
// the test's own with a notification server that records what it is sent and clicks as a user.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { waitUntil } from "./harness.js";
import { addTabs, clickTab, count, openWorkspace, pane, typeCommand, waitForSelector, waitForText, waitForWorkspace } from "./ui.js";

const serverScript = join(dirname(fileURLToPath(import.meta.url)), "support", "notification-server.py");

function startBus(t) {
  const [address, pid] = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"])
    .toString()
    .split("\n");
  t.after(() => process.kill(Number(pid)));
  return address;
}

// The recording notification server, started and holding its name.
async function startNotificationServer(t, address) {
  const server = spawn("/usr/bin/python3", [serverScript, address], { stdio: ["pipe", "pipe", "inherit"] });
  t.after(() => server.kill());
  const lines = [];
  createInterface({ input: server.stdout }).on("line", (line) => lines.push(JSON.parse(line)));
  await waitUntil(() => lines.some((line) => line.ready), "the notification server");
  return {
    calls: (name) => lines.filter((line) => line.call === name),
    async send(command) {
      server.stdin.write(command + "\n");
      await waitUntil(() => lines.some((line) => line.done === command), command);
    },
  };
}

const activeTab = (app, position) => count(app, `.tab-list .tab-item:nth-child(${position}).active`);

async function tabIds(app) {
  const saved = await app.call("shell.store.get", { file: "sessions.json", key: "tabs" });
  return [...saved.ok.value].sort((a, b) => a.order - b.order).map((record) => record.id);
}

test("a background tab that asks gives one notification, and clicking it brings that tab to the front", async (t) => {
  const address = startBus(t);
  const server = await startNotificationServer(t, address);
  const { world, app } = await openWorkspace(t, { dbusAddress: address });
  await addTabs(app, 4);

  // Tab 2 asks a question, after a burst of other questions, while tab 1 is in front.
  await typeCommand(
    app,
    2,
    `sleep 2; for i in 1 2 3 4 5; do printf 'Overwrite file %s? [y/N] \\n' $i; sleep 0.1; done; read -t 8 -p "Continue? [y/N] " answer`,
  );
  await clickTab(app, 1);
  await waitUntil(async () => (await activeTab(app, 1)) === 1, "tab 1 in front");
  const fromTab2 = () => server.calls("Notify").filter((call) => call.summary === "Terminal 2");
  await waitUntil(() => fromTab2().length > 0, "a notification about tab 2", 20000);
  // Whatever else the tab prints while it waits brings no second one.
  await new Promise((r) => setTimeout(r, 3000));
  assert.equal(fromTab2().length, 1, JSON.stringify(server.calls("Notify")));
  const [notice] = fromTab2();
  assert.equal(notice.app_name, "Pimlet");
  assert.match(notice.body, /Continue\? \[y\/N\]|Needs permission/);
  assert.ok(notice.actions.includes("default"), "a click on it does something");
  assert.equal(notice.hints["desktop-entry"], "com.tollen.pimlet");

  await server.send(`invoke ${notice.id} default`);
  await waitUntil(async () => (await activeTab(app, 2)) === 1, "tab 2 selected by the click");
  await waitUntil(async () => (await count(app, `${pane(2)} .send-input:focus`)) === 1, "tab 2's composer to have the keys");

  // GNOME's notification service delivers a click by calling the app under its id on the bus.
  const [first] = await tabIds(app);
  execFileSync("gdbus", [
    "call", "--address", address, "--dest", "com.tollen.pimlet", "--object-path", "/com/tollen/pimlet",
    "--method", "org.freedesktop.Application.ActivateAction", "'show-tab'", `[<('main', '${first}')>]`, "{}",
  ]);
  await waitUntil(async () => (await activeTab(app, 1)) === 1, "tab 1 selected through the app's bus name");

  // A program's own notifications, crafted with markup and sent over and over, give one notice
  // whose text no server reads as markup.
  await typeCommand(
    app,
    4,
    `sleep 2; for i in 1 2 3 4 5 6; do printf '\\033]9;%s\\007' '<b>Build</b> & <i>done</i>'; sleep 0.2; done; sleep 2`,
  );
  await clickTab(app, 1);
  const fromTab4 = () => server.calls("Notify").filter((call) => call.summary === "Terminal 4");
  await waitUntil(() => fromTab4().length > 0, "a notification about tab 4", 20000);
  await new Promise((r) => setTimeout(r, 3000));
  assert.deepEqual(
    fromTab4().map((call) => call.body),
    ["\u2039b\u203ABuild\u2039/b\u203A \uFF06 \u2039i\u203Adone\u2039/i\u203A"],
  );

  // Tab 3's shell fails while tab 1 is in front. Once tab 2's question has timed out, tab 3 is
  // the only tab that needs attention, and Ctrl+Shift+J goes there, which takes its
  // notification away.
  await typeCommand(app, 3, "sleep 2; exit 3");
  await clickTab(app, 1);
  const fromTab3 = () => server.calls("Notify").filter((call) => call.summary === "Terminal 3");
  await waitUntil(() => fromTab3().length > 0, "a notification about tab 3", 20000);
  await waitUntil(
    async () => (await count(app, ".tab-list .tab-item:nth-child(2) .state-dot--waiting")) === 0,
    "tab 2 no longer waiting",
    20000,
  );
  world.pressKeys("Pimlet", "ctrl+shift+j");
  await waitUntil(async () => (await activeTab(app, 3)) === 1, "Ctrl+Shift+J to bring up tab 3");
  await waitUntil(async () => (await count(app, `${pane(3)} .send-input:focus`)) === 1, "tab 3's composer to have the keys");
  await waitUntil(
    () => server.calls("CloseNotification").some((call) => call.id === fromTab3()[0].id),
    "tab 3's notification withdrawn",
  );
  assert.equal(fromTab3().length, 1);
});

// The X window that has the keyboard focus: the top-level GTK window holding it.
function focusedWindowTitle(world) {
  const env = { ...process.env, DISPLAY: world.display };
  const id = execFileSync("xdotool", ["getwindowfocus"], { env }).toString().trim();
  for (const title of ["Pimlet", "Pimlet — Terminals"]) {
    if (world.windowIds(title).includes(id)) return title;
  }
  return `window ${id}`;
}

test("Ctrl+Shift+J walks the tabs that need attention across both windows, raising the one that holds the next", async (t) => {
  const { world, app } = await openWorkspace(t);
  await app.record();
  await addTabs(app, 6);
  world.pressKeys("Pimlet", "ctrl+shift+t");
  await app.waitForWindowCount(2);
  await app.switchToLabel("overflow");
  await waitForWorkspace(app);
  // A shell that has exited keeps its error state, so each of these needs attention until closed.
  await typeCommand(app, 1, "exit 4");
  await waitForSelector(app, `${pane(1)} .send-bar-restart`);
  // From here on the driver stays with the main window: the overflow window's page is followed
  // through what it tells the main window about its tabs.
  await app.switchToLabel("main");
  await typeCommand(app, 3, "exit 5");
  await waitForSelector(app, `${pane(3)} .send-bar-restart`);
  await clickTab(app, 1);
  const overflowTabs = async () =>
    (await app.recorded()).filter((e) => e.event === "pimlet:window-tabs" && e.payload.source === "overflow").at(-1)?.payload;
  await waitUntil(async () => (await overflowTabs())?.tabs[0]?.attention === true, "the overflow window's failed tab");

  const press = async (where, title, selected) => {
    world.pressKeys(where, "ctrl+shift+j");
    await waitUntil(() => focusedWindowTitle(world) === title, `${title} focused (now ${focusedWindowTitle(world)})`);
    await waitUntil(selected, `the next tab selected in ${title}`);
  };
  await press("Pimlet", "Pimlet", async () => (await activeTab(app, 3)) === 1);
  await press("Pimlet", "Pimlet — Terminals", async () => {
    const overflow = await overflowTabs();
    return overflow?.focused === true && overflow.activeTabId === overflow.tabs[0].id;
  });
  // The overflow window leaves the key to the main window, which walks on round to its tab 3.
  await press("Pimlet — Terminals", "Pimlet", async () => (await activeTab(app, 3)) === 1);
});

test("without a session bus the notification command answers an error and the workspace carries on", async (t) => {
  const { app } = await openWorkspace(t, { dbusAddress: "unix:path=/nonexistent/pimlet-test-bus" });
  const answer = await app.call("show_notification", { window: "main", tab: "t1", title: "Build", body: "done" });
  assert.match(answer.err ?? "", /session bus/);
  await typeCommand(app, 1, "echo still-here");
  await waitForText(app, `${pane(1)} .msg-output`, "still-here");
});
