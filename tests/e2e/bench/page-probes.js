// Timings taken inside the workspace's page, on its own clock: from the Enter key in a pane's
// composer to that command's output in the page, and from a click on a tab item to that tab
// painted. Typing the command and the driver's round trips are not part of any figure.
import { waitUntil } from "../harness.js";
import { By, Key, clickTab, pane, waitForIdle } from "../ui.js";

/** Empties the active tab's transcript, as the menu's Clear does. */
export function clearTranscript(app) {
  return app.driver.executeScript(`window.dispatchEvent(new CustomEvent("pimlet-event", { detail: { event: "menu-event", payload: "clear" } }))`);
}

// Notes the time of Enter in one pane's composer and of the next new output message that shows
// an "x". One probe per pane, kept in window.__latency[pane].
const latencyProbe = `
  const selector = arguments[0];
  window.__latency ??= {};
  if (window.__latency[selector]) return;
  const scroll = document.querySelector(selector + " .terminal-scroll");
  const probe = (window.__latency[selector] = { enterAt: 0, outputAt: 0, outputs: 0 });
  const outputs = () => scroll.querySelectorAll(".msg-output").length;
  document.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && e.target.classList.contains("send-input") && e.target.closest(selector)) {
      probe.enterAt = performance.now();
      probe.outputAt = 0;
      probe.outputs = outputs();
    }
  }, true);
  new MutationObserver(() => {
    if (probe.enterAt && !probe.outputAt && outputs() > probe.outputs) {
      const last = [...scroll.querySelectorAll(".msg-output")].pop();
      if (last && last.textContent.includes("x")) probe.outputAt = performance.now();
    }
  }).observe(scroll, { childList: true, subtree: true, characterData: true });`;

/**
 * Milliseconds from Enter on `echo x` in the pane at `position` to its output in the page, for
 * each of `runs` runs after three that warm the page up. The tab is selected first, as a user
 * typing into it has it, and its transcript is cleared now and then so it stays small.
 */
export async function enterToOutput(app, position, runs) {
  const selector = pane(position);
  await clickTab(app, position);
  await app.driver.executeScript(latencyProbe, selector);
  const input = await app.driver.findElement(By.css(`${selector} .send-input`));
  const times = [];
  for (let run = 0; run < runs + 3; run++) {
    await waitForIdle(app, position, 10000);
    await input.sendKeys("echo x", Key.ENTER);
    const read = `return window.__latency[arguments[0]]`;
    await waitUntil(async () => (await app.driver.executeScript(read, selector)).outputAt > 0, "the output of echo x", 10000);
    const { enterAt, outputAt } = await app.driver.executeScript(read, selector);
    if (run >= 3) times.push(outputAt - enterAt);
    if (run % 10 === 9) await clearTranscript(app);
  }
  return times;
}

// Notes, on the epoch clock (ms), the Enter in one pane's composer, the "pty-output" event that
// brought the line `lastLine` to the page, the moment the newest output message's lines end with
// it, and the second animation frame after that (the frame that shows it has been painted).
const lastLineProbe = `
  const [selector, lastLine] = arguments;
  const scroll = document.querySelector(selector + " .terminal-scroll");
  const now = () => performance.timeOrigin + performance.now();
  const probe = (window.__lastLine = { enterAt: 0, arrivedAt: 0, shownAt: 0, paintedAt: 0 });
  const tails = new Map();
  const ended = () => {
    // The output's lines only: its exit and duration notes stand after them.
    const outputs = scroll.querySelectorAll(".msg-output");
    const blocks = outputs.length > 0 ? outputs[outputs.length - 1].querySelectorAll(".msg-pre") : [];
    const text = blocks.length > 0 ? blocks[blocks.length - 1].textContent.trimEnd() : "";
    return text === lastLine || text.endsWith("\\n" + lastLine);
  };
  const onKey = (e) => {
    if (e.key === "Enter" && e.target.classList.contains("send-input") && e.target.closest(selector)) {
      probe.enterAt = now();
      document.removeEventListener("keydown", onKey, true);
    }
  };
  document.addEventListener("keydown", onKey, true);
  const onOutput = (e) => {
    const { event, payload } = e.detail;
    if (event !== "pty-output" || !probe.enterAt || probe.arrivedAt) return;
    const tail = ((tails.get(payload.id) ?? "") + payload.data.slice(-4096)).slice(-4096);
    tails.set(payload.id, tail);
    // After a line break: the command's echo may hold the same words.
    if (tail.includes("\\n" + lastLine + "\\r\\n") || tail.includes("\\n" + lastLine + "\\n")) probe.arrivedAt = now();
  };
  window.addEventListener("pimlet-event", onOutput);
  const observer = new MutationObserver(() => {
    if (!probe.enterAt || probe.shownAt || !ended()) return;
    probe.shownAt = now();
    observer.disconnect();
    window.removeEventListener("pimlet-event", onOutput);
    requestAnimationFrame(() => requestAnimationFrame(() => { probe.paintedAt = now(); }));
  });
  observer.observe(scroll, { childList: true, subtree: true, characterData: true });`;

/**
 * Types `command` into the pane at `position` (its transcript cleared first) and waits until its
 * output's last line, `lastLine`, has been painted, then waits for the tab to be idle. Answers
 * the probe's epoch times in ms. `hooks.onEnter` runs once the command is typed, just before its
 * Enter, and `hooks.onPainted` as soon as the end is seen painted.
 */
export async function enterToLastLine(app, position, command, lastLine, limitMs, { onEnter = () => {}, onPainted = () => {} } = {}) {
  const selector = pane(position);
  await clickTab(app, position);
  await clearTranscript(app);
  await waitForIdle(app, position, 10000);
  await app.driver.executeScript(lastLineProbe, selector, lastLine);
  const input = await app.driver.findElement(By.css(`${selector} .send-input`));
  await input.sendKeys(command);
  onEnter();
  await input.sendKeys(Key.ENTER);
  const read = "return window.__lastLine";
  await waitUntil(async () => (await app.driver.executeScript(read)).paintedAt > 0, `${JSON.stringify(lastLine)} painted`, limitMs);
  onPainted();
  await waitForIdle(app, position, 30000);
  return app.driver.executeScript(read);
}

// Notes the time of a click on a tab item and of the second animation frame after that item
// became active: the first frame after the change has then been painted.
const switchProbe = `
  if (window.__switch) return;
  const probe = (window.__switch = { clickAt: 0, paintedAt: 0, target: null });
  document.addEventListener("mousedown", (e) => {
    const item = e.target.closest(".tab-item");
    if (!item) return;
    probe.clickAt = performance.now();
    probe.paintedAt = 0;
    probe.target = item;
    const check = () => {
      if (probe.target.classList.contains("active")) {
        requestAnimationFrame(() => requestAnimationFrame(() => { probe.paintedAt = performance.now(); }));
      } else {
        setTimeout(check, 0);
      }
    };
    check();
  }, true);`;

/** Milliseconds from a click on a tab item to that tab painted, for `clicks` clicks alternating between tabs 2 and 1. */
export async function tabSwitches(app, clicks) {
  await clickTab(app, 1);
  await app.driver.executeScript(switchProbe);
  const times = [];
  for (let click = 0; click < clicks; click++) {
    await clickTab(app, click % 2 === 0 ? 2 : 1);
    await waitUntil(async () => (await app.driver.executeScript("return window.__switch.paintedAt")) > 0, "the switch", 10000);
    const { clickAt, paintedAt } = await app.driver.executeScript("return window.__switch");
    times.push(paintedAt - clickAt);
  }
  return times;
}
