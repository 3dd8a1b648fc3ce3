import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { startWorld, waitUntil } from "./harness.js";
import { pageCall } from "./support/page-call.js";

test("Quit asks the page first, which saves its store and then closes its window", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  let app = await world.launch();
  await app.driver.executeScript(`
    const call = ${pageCall};
    window.addEventListener("pimlet-event", async (e) => {
      if (e.detail.event !== "pimlet:close-requested") return;
      await call("shell.store.set", { file: "sessions.json", key: "saved-at-close", value: true });
      await call("shell.store.save", { file: "sessions.json" });
      await call("shell.window.close", {});
    });`);

  world.pressKeys("Pimlet", "ctrl+q");
  await waitUntil(() => world.windowIds("Pimlet").length === 0, "the main window to close");

  app = await world.launch();
  assert.deepEqual(await app.call("shell.store.get", { file: "sessions.json", key: "saved-at-close" }), {
    ok: { exists: true, value: true },
  });
});

// The main page is asked whether to quit, then every page to close; an unanswered question
// of either kind ends after the same bounded wait.
for (const [request, what] of [
  ["pimlet:quit-requested", "its quit request"],
  ["pimlet:close-requested", "its close request"],
]) {
  test(`a page that never answers ${what} is closed after the bounded wait`, async (t) => {
    const world = await startWorld();
    t.after(() => world.close());
    const app = await world.launch();
    await app.record();
    // The page hears the request and keeps it from the app's own handler, so nothing answers.
    await app.driver.executeScript(
      `window.addEventListener("pimlet-event", (e) => {
        if (e.detail.event !== arguments[0]) return;
        window.__heard = true;
        e.stopImmediatePropagation();
      }, { capture: true });`,
      request,
    );

    world.pressKeys("Pimlet", "ctrl+q");
    await waitUntil(() => app.driver.executeScript("return window.__heard === true"), request);
    assert.equal(world.windowIds("Pimlet").length, 1, "the window waits for its page first");
    await waitUntil(() => world.windowIds("Pimlet").length === 0, "the unanswered window to close");
  });
}

test("set_dock_badge sends the launcher entry signal on the session bus", async (t) => {
  let bus;
  try {
    bus = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"]).toString().split("\n");
  } catch {
    t.skip("dbus-daemon is not installed");
    return;
  }
  const [address, pid] = bus;
  const world = await startWorld({ dbusAddress: address });
  const monitor = spawn("dbus-monitor", ["--address", address, "interface='com.canonical.Unity.LauncherEntry'"]);
  let seen = "";
  monitor.stdout.on("data", (chunk) => (seen += chunk));
  t.after(async () => {
    monitor.kill();
    await world.close();
    process.kill(Number(pid));
  });
  const app = await world.launch();
  await new Promise((r) => setTimeout(r, 300)); // dbus-monitor subscribes

  assert.deepEqual(await app.call("set_dock_badge", { count: 4 }), { ok: null });
  await waitUntil(() => seen.includes("int64 4"), "the badge signal");
  assert.match(seen, /member=Update/);
  assert.match(seen, /string "application:\/\/com\.tollen\.pimlet\.desktop"/);
  assert.match(seen, /string "count-visible"\s+variant\s+boolean true/);
});

test("the open dialog answers null when the user cancels it", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();

  const answer = app.call("shell.dialog.open", { title: "Attach Files", multiple: true, directory: false });
  await waitUntil(() => world.windowIds("Attach Files").length > 0, "the dialog");
  world.pressKeys("Attach Files", "Escape");
  assert.deepEqual(await answer, { ok: null });
});
