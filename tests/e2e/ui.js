// Reading and driving the workspace's page the way a user does: through its panes, composers
// and menus. Every wait has a limit and says what it waited for.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key, Origin } from "selenium-webdriver";
import { startWorld, waitUntil } from "./harness.js";

export { By, Key, Origin };

export const artifactsDir = join(dirname(fileURLToPath(import.meta.url)), "artifacts");

export function pane(position) {
  return `.terminal-grid > .grid-pane:nth-child(${position})`;
}

// Counted in the page: the driver's own lookup makes a handle for every match, which fails
// ("stale element") when the page redraws in between.
export function count(app, selector) {
  return app.driver.executeScript("return document.querySelectorAll(arguments[0]).length;", selector);
}

export async function textOf(app, selector) {
  return app.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join("\\n");`,
    selector,
  );
}

export async function waitForSelector(app, selector, limitMs = 20000) {
  await waitUntil(async () => (await count(app, selector)) > 0, selector, limitMs);
  return app.driver.findElement(By.css(selector));
}

export async function waitForText(app, selector, pattern, limitMs = 20000) {
  let last = "";
  await waitUntil(
    async () => {
      last = await textOf(app, selector);
      return typeof pattern === "string" ? last.includes(pattern) : pattern.test(last);
    },
    `${pattern} in ${selector} (last: ${JSON.stringify(last.slice(-500))})`,
    limitMs,
  );
  return last;
}

/** The app has drawn its first pane and the pane's shell has started. */
export async function waitForWorkspace(app, panes = 1) {
  await waitUntil(async () => (await count(app, ".grid-pane")) >= panes, `${panes} pane(s)`, 30000);
}

/** Types a line into a pane's composer and presses Enter. */
export async function typeCommand(app, position, text) {
  const input = await app.driver.findElement(By.css(`${pane(position)} .send-input`));
  await input.sendKeys(text, Key.ENTER);
}

export async function clickOn(app, selector) {
  await (await waitForSelector(app, selector)).click();
}

/** An element of this tag and class whose whole text is `text`. */
export const byText = (tag, className, text) =>
  By.xpath(`//${tag}[contains(concat(' ', @class, ' '), ' ${className} ') and normalize-space(.)='${text}']`);

/** Replaces a field's text by typing, and waits until the page has taken every key. */
export async function typeInto(app, selector, text) {
  const field = await app.driver.findElement(By.css(selector));
  await field.click();
  await app.driver.executeScript("document.querySelector(arguments[0]).select()", selector);
  await field.sendKeys(text);
  const value = () => app.driver.executeScript("return document.querySelector(arguments[0]).value", selector);
  await waitUntil(async () => (await value()) === text, `${text} in ${selector}`, 10000);
}

/** Opens "New Tab in Worktree" from the menu and types the repository and name, short of Enter. */
export async function fillWorktreeDialog(app, repo, name) {
  await app.call("shell.events.emit", { event: "menu-event", payload: "new_worktree_tab" });
  await waitForSelector(app, ".worktree-dialog");
  await typeInto(app, ".worktree-repo", repo);
  await typeInto(app, ".worktree-name", name);
}

/** The page shows this theme ("dark" or "light") on its root. */
export async function waitForTheme(app, theme) {
  const current = () => app.driver.executeScript(`return document.documentElement.getAttribute("data-theme")`);
  await waitUntil(async () => (await current()) === theme, `the ${theme} theme`);
}

/** Shows the sidebar's Changes page, the active worktree tab's files and diffs. */
export async function openChangesPage(app) {
  await (await app.driver.findElement(byText("button", "sb-page-btn", "±Changes"))).click();
  await waitForSelector(app, ".changes-page");
}

/** Attaches the tab named `source` to the pane's next prompt through its attach picker. */
export async function attachTerminal(app, position, source) {
  await clickOn(app, `${pane(position)} .send-bar-attach`);
  await waitForSelector(app, ".attach-picker");
  await (await app.driver.findElement(By.xpath(`//div[contains(@class, 'attach-picker-row')][.//*[contains(., '${source}')]]`))).click();
  await (await app.driver.findElement(byText("button", "sb-sheet-btn", "Attach"))).click();
  await waitForText(app, `${pane(position)} .attach-chips .attach-chip-name`, source, 5000);
}

/** Clicks the tab bar's item at this place, counted from 1. */
export async function clickTab(app, position) {
  await (await app.driver.findElement(By.css(`.tab-list .tab-item:nth-child(${position})`))).click();
}

/** Adds tabs with the tab bar's "+" until the grid shows `wanted` panes. */
export async function addTabs(app, wanted) {
  while ((await count(app, ".grid-pane")) < wanted) {
    const before = await count(app, ".grid-pane");
    await clickOn(app, ".tab-actions .icon-btn");
    await waitUntil(async () => (await count(app, ".grid-pane")) > before, "a new pane");
  }
}

/** The pane's tab has no command running: its composer shows no stop button. */
export async function waitForIdle(app, position, limitMs = 15000) {
  await waitUntil(async () => (await count(app, `${pane(position)} .send-button-stop`)) === 0, `tab ${position} to be idle`, limitMs);
}

/** Lines the pane's output messages show, as text (without their exit status and duration notes). */
export function outputOf(app, position) {
  return textOf(app, `${pane(position)} .msg-output .msg-pre`);
}

export async function saveScreenshot(app, name) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, name);
  writeFileSync(file, Buffer.from(await app.driver.takeScreenshot(), "base64"));
  return file;
}

/** Presses keys through the page's own event handling (not the native menu's accelerators). */
export async function pressInPage(app, ...keys) {
  const actions = app.driver.actions();
  const modifiers = keys.slice(0, -1);
  for (const modifier of modifiers) actions.keyDown(modifier);
  actions.sendKeys(keys[keys.length - 1]);
  for (const modifier of modifiers.reverse()) actions.keyUp(modifier);
  await actions.perform();
}

/** A `prepare` that saves the theme preference, as the Settings window does, before the launch. */
export function seedTheme(theme) {
  return (world) => {
    mkdirSync(world.dataDir, { recursive: true, mode: 0o700 });
    writeFileSync(join(world.dataDir, "preferences.json"), JSON.stringify({ version: 1, theme }), { mode: 0o600 });
  };
}

/**
 * A fresh world with the app started and its first pane drawn. `prepare` runs before the
 * launch (files in HOME, seeded stores); the other options go to `startWorld`.
 */
export async function openWorkspace(t, { prepare = () => {}, ...options } = {}) {
  const world = await startWorld(options);
  t.after(() => world.close());
  prepare(world);
  const app = await world.launch();
  await waitForWorkspace(app);
  return { world, app };
}
