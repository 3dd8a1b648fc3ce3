import { test } from "node:test";
import assert from "node:assert/strict";
import { startWorld } from "./harness.js";
import { openWorkspace, pane, typeCommand, waitForIdle, waitForText } from "./ui.js";

test("a page that tries to navigate away, open a window or use the bridge from a frame gets nothing", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();
  const home = await app.driver.getCurrentUrl();

  await app.driver.executeScript('window.location.href = "https://example.com/";');
  await app.driver.executeScript('window.location.href = "file:///etc/passwd";');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await app.driver.getCurrentUrl(), home);

  const opened = await app.driver.executeScript('return window.open("pimlet://app/index.html") === null;');
  assert.equal(opened, true);
  assert.equal((await app.driver.getAllWindowHandles()).length, 1);

  // A frame: the policy forbids it, and even its own bridge object must not answer.
  const fromFrame = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const frame = document.createElement("iframe");
    frame.srcdoc = "<p>framed</p>";
    frame.onload = () => {
      try {
        const handler = frame.contentWindow.webkit?.messageHandlers?.pimlet;
        if (!handler) return done("no bridge");
        handler.postMessage({ cmd: "shell.window.current", args: {} }).then(
          (value) => done(value === undefined ? "no answer" : JSON.stringify(value)),
          () => done("refused"));
      } catch (e) { done("blocked: " + e); }
    };
    document.body.appendChild(frame);
    setTimeout(() => done("frame never loaded"), 3000);`);
  t.diagnostic(`frame: ${fromFrame}`);
  assert.ok(["no bridge", "no answer", "refused", "frame never loaded"].includes(fromFrame) || fromFrame.startsWith("blocked"), fromFrame);

  const inlineRan = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__inline = false;
    const s = document.createElement("script");
    s.textContent = "window.__inline = true";
    document.body.appendChild(s);
    let evalWorked = false;
    try { evalWorked = eval("1 + 1") === 2; } catch {}
    setTimeout(() => done({ inline: window.__inline, evalWorked }), 100);`);
  assert.deepEqual(inlineRan, { inline: false, evalWorked: false });

  const styled = await app.driver.executeScript(`
    const span = document.createElement("span");
    span.setAttribute("style", "color: rgb(1, 2, 3)");
    document.body.appendChild(span);
    return getComputedStyle(span).color;`);
  assert.equal(styled, "rgb(1, 2, 3)");
});

test("a child frame's bridge calls get no answer while the page's own still do", async (t) => {
  const world = await startWorld();
  t.after(() => world.close());
  const app = await world.launch();

  // An empty frame loads nothing the policy could refuse, and it shares the page's origin.
  const call = JSON.stringify({ id: 1, cmd: "shell.window.current", args: {} });
  const routes = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const call = arguments[0];
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const child = frame.contentWindow;
    const handler = child.webkit?.messageHandlers?.pimlet;
    const direct = !handler ? Promise.resolve("no handler") : handler.postMessage(JSON.parse(call)).then(
      (value) => (value === undefined ? "no answer" : "answered " + JSON.stringify(value)),
      () => "refused");
    const relayed = (target) => new Promise((resolve) => {
      target.addEventListener("pimlet-reply", (event) => resolve("answered " + event.detail));
      const taken = !target.dispatchEvent(new target.CustomEvent("pimlet-call", { detail: call, cancelable: true }));
      setTimeout(() => resolve(taken ? "taken, no answer" : "no relay"), 1000);
    });
    Promise.all([direct, relayed(child), relayed(window)]).then(([direct, fromFrame, fromPage]) =>
      done({ direct, fromFrame, fromPage, pageHandler: Boolean(window.webkit?.messageHandlers?.pimlet) }));`, call);
  t.diagnostic(JSON.stringify(routes));
  assert.deepEqual(
    { ...routes, fromPage: routes.fromPage.startsWith('answered {"id":1,"reply":{"ok":') },
    { direct: "no handler", fromFrame: "no relay", fromPage: true, pageHandler: false });
});

test("a count far past the screen in a command's output leaves the tab answering at once", async (t) => {
  const { app } = await openWorkspace(t);
  const sequences = ["S", "T", "L", "M", "@", "P", "X", "b", "I", "Z", " @", " A", "'}", "'~"];
  for (const [index, final] of sequences.entries()) {
    const marker = `answered-${index}`;
    // On a line of its own: a tab forward leaves the cursor at the last column.
    await typeCommand(app, 1, `printf "x\\033[999999999${final}\\n"; echo ${marker}`);
    // Frozen by the sequence, the page takes minutes to show the line printed after it.
    await waitForText(app, `${pane(1)} .msg-output`, marker, 1000);
    await waitForIdle(app, 1);
  }
});
