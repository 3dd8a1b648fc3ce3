import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { startWorld, waitUntil } from "./harness.js";
import { count, waitForWorkspace } from "./ui.js";

test("a saved store value survives a restart of the app, in a private file", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  let app = await world.launch();
  const value = { theme: "light", list: [1, "two", null] };
  assert.deepEqual(await app.call("shell.store.set", { file: "probe.json", key: "prefs", value }), { ok: null });
  assert.deepEqual(await app.call("shell.store.save", { file: "probe.json" }), { ok: null });
  await app.driver.quit();

  const file = join(world.dataDir, "probe.json");
  assert.equal(statSync(file).mode & 0o777, 0o600);
  assert.equal(statSync(world.dataDir).mode & 0o777, 0o700);

  app = await world.launch();
  assert.deepEqual(await app.call("shell.store.get", { file: "probe.json", key: "prefs" }), {
    ok: { exists: true, value },
  });
  assert.deepEqual(await app.call("shell.store.get", { file: "probe.json", key: "other" }), {
    ok: { exists: false },
  });
  assert.deepEqual(await app.call("shell.store.keys", { file: "probe.json" }), { ok: ["prefs"] });
});

test("a corrupt store file is moved aside and the app still starts", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  mkdirSync(world.dataDir, { recursive: true });
  writeFileSync(join(world.dataDir, "sessions.json"), '{"tabs": [');

  const app = await world.launch();
  assert.equal((await app.call("shell.window.current")).ok, "main");
  // The workspace starts afresh with one new tab.
  await waitForWorkspace(app);
  assert.equal(await count(app, ".grid-pane"), 1);
  const aside = readdirSync(world.dataDir).filter((name) => /^sessions\.json\.corrupt-\d+$/.test(name));
  assert.equal(aside.length, 1);
  assert.equal(readFileSync(join(world.dataDir, aside[0]), "utf8"), '{"tabs": [');
  await waitUntil(() => existsSync(join(world.dataDir, "sessions.json")), "the new sessions file");
  const saved = JSON.parse(readFileSync(join(world.dataDir, "sessions.json"), "utf8"));
  assert.equal(saved.tabs.length, 1);
});

test("a window resized before quitting reopens at that size", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  let app = await world.launch();
  await app.driver.manage().window().setRect({ width: 1000, height: 640 });
  const before = await app.driver.manage().window().getRect();
  await app.driver.quit();

  app = await world.launch();
  const after = await app.driver.manage().window().getRect();
  assert.equal(after.width, before.width);
  assert.equal(after.height, before.height);
});
