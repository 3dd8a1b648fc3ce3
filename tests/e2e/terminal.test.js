import { test } from "node:test";
import assert from "node:assert/strict";
import { startWorld, waitUntil } from "./harness.js";

test("the main window shows the app's page and a terminal runs a real shell", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();

  assert.equal(await app.driver.getCurrentUrl(), "pimlet://app/index.html?window=main");
  assert.equal(await app.driver.getTitle(), "Pimlet");
  assert.equal((await app.call("shell.window.current")).ok, "main");

  await app.record();
  const created = await app.call("create_terminal");
  assert.match(created.ok, /^[0-9a-f-]{36}$/);
  const id = created.ok;

  assert.deepEqual(await app.call("write_terminal", { id, data: "echo hi\n" }), { ok: null });
  await app.waitForEvent(
    // Output starts a line, or follows the shell's mark that output begins (OSC 133;C).
    (e) => e.event === "pty-output" && e.payload.id === id && /(^|[\r\n\x07])hi\r?\n/.test(e.payload.data),
    "pty-output with hi",
  );

  await app.call("write_terminal", { id, data: "exit 3\n" });
  const exit = await app.waitForEvent((e) => e.event === "pty-exit" && e.payload.id === id, "pty-exit");
  assert.equal(exit.payload.exitCode, 3);
});

test("argument errors reach the page naming the argument and the command", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();

  const cases = [
    ["resize_terminal", { id: "x", cols: 70000, rows: 24 }, "cols"],
    ["read_shell_history", { query: "" }, "limit"],
    ["read_shell_history", { query: "", limit: -1 }, "limit"],
    ["read_shell_history", { query: "", limit: 2.5 }, "limit"],
    ["kill_process", { pid: 1, force: 1 }, "force"],
    ["kill_process", { pid: 4294967296, force: false }, "pid"],
  ];
  for (const [cmd, args, key] of cases) {
    const reply = await app.call(cmd, args);
    assert.equal(typeof reply.err, "string", `${cmd} ${JSON.stringify(args)}`);
    assert.ok(reply.err.includes(key) && reply.err.includes(cmd), reply.err);
  }
  const unknown = await app.call("no_such_command");
  assert.ok(unknown.err.includes("no_such_command"), unknown.err);
  assert.deepEqual(await app.call("close_terminal", { id: "never-issued" }), { ok: null });
});

test("a reloaded page keeps the terminals it takes back; the others close 10 seconds after", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();

  const kept = (await app.call("create_terminal_in", { cwd: "/tmp" })).ok;
  const left = (await app.call("create_terminal")).ok;
  const listed = (await app.call("list_terminals")).ok;
  const ids = listed.map((entry) => entry.id);
  assert.ok(ids.includes(kept) && ids.includes(left), JSON.stringify(listed));
  const keptEntry = listed.find((entry) => entry.id === kept);
  assert.deepEqual(keptEntry, { id: kept, cwd: "/tmp", shell: "bash" });

  // The page that made them goes, as after its web process crashed; the new page takes one back.
  await app.driver.navigate().refresh();
  await waitUntil(async () => (await app.call("list_terminals")).ok !== undefined, "the reloaded page");
  assert.deepEqual(await app.call("resize_terminal", { id: kept, cols: 100, rows: 30 }), { ok: null });

  const reloadedAt = Date.now();
  await waitUntil(
    async () => !(await app.call("list_terminals")).ok.some((entry) => entry.id === left),
    "the unclaimed terminal to close",
    20000,
  );
  assert.ok(Date.now() - reloadedAt > 8000, "closed before its claim window passed");
  const after = (await app.call("list_terminals")).ok.map((entry) => entry.id);
  assert.ok(after.includes(kept), JSON.stringify(after));
  assert.deepEqual(await app.call("write_terminal", { id: left, data: "ls\n" }), { err: "Terminal not found" });
});

// Guards characters garbled in floods: a character cut between two reads became two U+FFFD.
// Under the 1 MiB the terminal may hold unacknowledged, since this page acknowledges nothing.
test("a flood of multi-byte characters reaches the page without one replacement character", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();
  await app.record();
  const id = (await app.call("create_terminal")).ok;
  const line = "ä€漢字テスト😀";
  const program = `import sys; sys.stdout.buffer.write(("${line}\\n" * 25000).encode())`;
  // A character the program writes in two halves, a moment apart, and then a flood of them.
  const halves = "printf '\\xe2\\x82'; sleep 0.3; printf '\\xac\\n'";
  await app.call("write_terminal", { id, data: `${halves}; python3 -c '${program}'; echo FLOOD_$((1+1))\n` });
  await app.waitForEvent((e) => e.event === "pty-output" && e.payload.id === id && e.payload.data.includes("FLOOD_2"), "the end of the flood", 60000);
  const text = (await app.recorded())
    .filter((e) => e.event === "pty-output" && e.payload.id === id)
    .map((e) => e.payload.data)
    .join("");
  assert.equal(text.split("\uFFFD").length - 1, 0);
  assert.match(text, /€\r\n/);
  assert.equal(text.split(line + "\r\n").length - 1, 25000);
});
