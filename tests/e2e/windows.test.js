import { test } from "node:test";
import assert from "node:assert/strict";
import { startWorld } from "./harness.js";
import { pageCall } from "./support/page-call.js";

async function openSecondWindow(app, label = "settings") {
  const created = await app.call("shell.window.create", {
    label,
    url: `index.html?window=${label}`,
    title: "Settings",
    width: 420,
    height: 480,
    resizable: false,
  });
  assert.deepEqual(created, { ok: null });
  await app.waitForWindowCount(2);
}

test("a broadcast from one window reaches every window, the sender included", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();
  await openSecondWindow(app);

  await app.switchToLabel("settings");
  await app.record();
  await app.switchToLabel("main");
  await app.record();
  const payload = { source: "main", count: 2 };
  assert.deepEqual(await app.call("shell.events.emit", { event: "pimlet:tab-count", payload }), { ok: null });

  const heard = (e) => e.event === "pimlet:tab-count" && e.payload.count === 2;
  assert.deepEqual((await app.waitForEvent(heard, "broadcast in the sender")).payload, payload);
  await app.switchToLabel("settings");
  assert.deepEqual((await app.waitForEvent(heard, "broadcast in the other window")).payload, payload);
});

test("windows are looked up, focused and refused a second time by label", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();
  await openSecondWindow(app);

  assert.deepEqual(await app.call("shell.window.exists", { label: "settings" }), { ok: true });
  assert.deepEqual(await app.call("shell.window.exists", { label: "overflow" }), { ok: false });
  assert.deepEqual(await app.call("shell.window.focus", { label: "settings" }), { ok: null });
  assert.ok((await app.call("shell.window.focus", { label: "overflow" })).err);
  const again = await app.call("shell.window.create", { label: "settings", url: "index.html?window=settings" });
  assert.ok(again.err.includes("settings"), again.err);
  const outside = await app.call("shell.window.create", { label: "web", url: "https://example.com/" });
  assert.ok(outside.err, "a window may only show a page of the app");

  await app.switchToLabel("settings");
  // The window goes away with its page, so the script returns before the call is made.
  await app.driver.executeScript(`
    setTimeout(() => ${pageCall}("shell.window.close", {}), 200);
    return true;`);
  await app.driver.switchTo().window((await app.driver.getAllWindowHandles())[0]);
  await app.switchToLabel("main");
  const deadline = Date.now() + 10000;
  while ((await app.call("shell.window.exists", { label: "settings" })).ok) {
    assert.ok(Date.now() < deadline, "settings window did not close");
    await new Promise((r) => setTimeout(r, 50));
  }
});

test("menu keys in the main window and in a second window reach every window as menu-event", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();
  await openSecondWindow(app);
  await app.switchToLabel("settings");
  await app.record();
  await app.switchToLabel("main");
  await app.record();

  world.pressKeys("Pimlet", "ctrl+shift+t");
  world.pressKeys("Settings", "ctrl+shift+t");
  world.pressKeys("Pimlet", "ctrl+shift+bracketright", "ctrl+3");
  // Ctrl+C is the page's (the composer's interrupt key), and Ctrl+W its line editing's: no menu
  // item takes them.
  world.pressKeys("Pimlet", "ctrl+c", "ctrl+w");
  world.pressKeys("Pimlet", "ctrl+shift+w");

  for (const label of ["main", "settings"]) {
    await app.switchToLabel(label);
    await app.waitForEvent((e) => e.event === "menu-event" && e.payload === "close_tab", `close_tab in ${label}`);
    const menuEvents = (await app.recorded()).filter((e) => e.event === "menu-event").map((e) => e.payload);
    assert.deepEqual(menuEvents, ["new_tab", "new_tab", "next_tab", "tab_3", "close_tab"], label);
  }
  // Ctrl+Shift+W went to Close Terminal: both windows are still there.
  assert.equal((await app.driver.getAllWindowHandles()).length, 2);
});
