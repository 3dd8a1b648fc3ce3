// Tabs in git worktrees of their own, on real repositories: made from the dialog, reviewed in
// the Changes page, committed, merged, discarded and brought back after a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitUntil } from "./harness.js";
import { By, byText, clickOn, count, openWorkspace, pane, saveScreenshot, textOf, typeCommand, waitForIdle, waitForSelector, waitForText, waitForWorkspace } from "./ui.js";

function git(cwd, ...args) {
  return execFileSync("git", args, { cwd, encoding: "utf8" });
}

/** HOME gets a git identity and a repository "project" with one committed file. */
function makeRepository(world) {
  writeFileSync(join(world.home, ".gitconfig"), "[user]\n\tname = Test\n\temail = test@example.com\n");
  const repo = join(world.home, "project");
  mkdirSync(repo);
  git(repo, "init", "-q", "-b", "main");
  writeFileSync(join(repo, "story.txt"), "one\ntwo\nthree\n");
  git(repo, "add", "story.txt");
  git(repo, "-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "-q", "-m", "start");
  return repo;
}

/** Replaces a field's text by typing, and waits until the page has taken every key. */
async function typeInto(world, app, selector, text) {
  await (await app.driver.findElement(By.css(selector))).click();
  world.pressKeys("Pimlet", "ctrl+a");
  world.typeText("Pimlet", text);
  const value = () => app.driver.executeScript("return document.querySelector(arguments[0]).value", selector);
  await waitUntil(async () => (await value()) === text, `${text} in ${selector}`, 10000);
}

/** Opens "New Tab in Worktree" from the menu, types the repository and name, and waits for the tab. */
async function openWorktreeTab(world, app, repo, name) {
  const panes = await count(app, ".grid-pane");
  await app.call("shell.events.emit", { event: "menu-event", payload: "new_worktree_tab" });
  await waitForSelector(app, ".worktree-dialog");
  await typeInto(world, app, ".worktree-repo", repo);
  await typeInto(world, app, ".worktree-name", name);
  world.pressKeys("Pimlet", "Return");
  try {
    await waitUntil(async () => (await count(app, ".grid-pane")) > panes, `the tab of worktree ${name}`, 20000);
  } catch (error) {
    const fields = await app.driver.executeScript(
      "return [...document.querySelectorAll('.worktree-dialog input')].map((e) => e.value).join(' | ') + ' / ' + (document.querySelector('.worktree-dialog')?.textContent ?? 'no dialog')",
    );
    throw new Error(`${error.message}: ${fields}`);
  }
}

async function openChangesPage(app) {
  await (await app.driver.findElement(byText("button", "sb-page-btn", "±Changes"))).click();
  await waitForSelector(app, ".changes-page");
}

async function answerQuestion(world, app, confirm) {
  await waitForSelector(app, ".close-question");
  const lines = await textOf(app, ".close-question-line");
  if (confirm) await clickOn(app, ".close-question-confirm");
  else world.pressKeys("Pimlet", "Escape");
  return lines;
}

test("two worktree tabs edit one file apart; the Changes page shows each diff; commit and merge land it", async (t) => {
  let repo;
  const { world, app } = await openWorkspace(t, { prepare: (w) => (repo = makeRepository(w)) });
  await openWorktreeTab(world, app, repo, "left");
  await openWorktreeTab(world, app, repo, "right");
  assert.equal(git(repo, "worktree", "list").trim().split("\n").length, 3);

  // Each tab's shell runs in its own worktree: the same file changes apart.
  await typeCommand(app, 2, "sed -i s/two/LEFT/ story.txt");
  await waitForIdle(app, 2);
  await typeCommand(app, 3, "sed -i s/two/RIGHT/ story.txt");
  await waitForIdle(app, 3);
  const worktrees = join(world.dataDir, "worktrees");
  const [folder] = git(repo, "worktree", "list").split("\n")[1].split(" ");
  assert.ok(folder.startsWith(worktrees), folder);
  const leftPath = folder;
  const rightPath = join(leftPath, "..", "right");
  assert.equal(readFileSync(join(leftPath, "story.txt"), "utf8"), "one\nLEFT\nthree\n");
  assert.equal(readFileSync(join(rightPath, "story.txt"), "utf8"), "one\nRIGHT\nthree\n");
  assert.equal(readFileSync(join(repo, "story.txt"), "utf8"), "one\ntwo\nthree\n");
  assert.equal(git(repo, "status", "--porcelain"), "");

  // The pane shows the change count once the command settles.
  await waitForText(app, `${pane(3)} .pane-status-changes`, "1 file · +1 −1");

  await openChangesPage(app);
  await waitForText(app, ".changes-branch", "pimlet/right");
  await clickOn(app, ".changes-file");
  await waitForText(app, ".diff-view .diff-added", "RIGHT");
  assert.match(await textOf(app, ".diff-view .diff-removed"), /two/);
  await saveScreenshot(app, "changes-view-dark.png");
  await app.driver.executeScript("document.documentElement.dataset.theme = 'light'");
  await saveScreenshot(app, "changes-view-light.png");
  await app.driver.executeScript("delete document.documentElement.dataset.theme");

  await (await app.driver.findElement(By.css(".tab-list .tab-item:nth-child(2)"))).click();
  await waitForText(app, ".changes-branch", "pimlet/left");
  await clickOn(app, ".changes-file");
  await waitForText(app, ".diff-view .diff-added", "LEFT");

  // Commit with the tab's name, then merge into main.
  await clickOn(app, ".changes-actions .sb-sheet-btn:nth-child(1)");
  await waitForSelector(app, ".changes-commit-message");
  world.pressKeys("Pimlet", "Return");
  await waitForText(app, ".changes-message", "Committed");
  assert.equal(git(leftPath, "log", "-1", "--format=%s"), "left\n");
  await (await app.driver.findElement(byText("button", "sb-sheet-btn", "Merge into main"))).click();
  await waitForText(app, ".changes-message", "Merged 1 commit into main");
  assert.equal(readFileSync(join(repo, "story.txt"), "utf8"), "one\nLEFT\nthree\n");

  // The other tab's change now conflicts: refused, and both trees stay as they were.
  await (await app.driver.findElement(By.css(".tab-list .tab-item:nth-child(3)"))).click();
  await waitForText(app, ".changes-branch", "pimlet/right");
  git(rightPath, "commit", "-q", "-am", "right");
  const mainHead = git(repo, "rev-parse", "HEAD");
  await (await app.driver.findElement(byText("button", "sb-sheet-btn", "Merge into main"))).click();
  await waitForText(app, ".changes-message", "conflicts in story.txt: nothing was merged");
  assert.equal(git(repo, "rev-parse", "HEAD"), mainHead);
  assert.equal(git(repo, "status", "--porcelain"), "");
  assert.equal(readFileSync(join(repo, "story.txt"), "utf8"), "one\nLEFT\nthree\n");
  assert.equal(readFileSync(join(rightPath, "story.txt"), "utf8"), "one\nRIGHT\nthree\n");
  assert.equal(existsSync(join(repo, ".git", "MERGE_HEAD")), false);
});

test("Discard asks first and removes only what it named; a worktree tab survives a restart", async (t) => {
  let repo;
  const { world, app: first } = await openWorkspace(t, { prepare: (w) => (repo = makeRepository(w)) });
  await openWorktreeTab(world, first, repo, "keep");
  await openWorktreeTab(world, first, repo, "drop");
  const root = join(world.dataDir, "worktrees");
  const keepPath = git(repo, "worktree", "list").split("\n")[1].split(" ")[0];
  const dropPath = join(keepPath, "..", "drop");
  writeFileSync(join(dropPath, "draft.txt"), "unsaved work\n");

  await openChangesPage(first);
  await waitForText(first, ".changes-branch", "pimlet/drop");
  await (await first.driver.findElement(byText("button", "sb-sheet-btn", "Discard…"))).click();
  const asked = await answerQuestion(world, first, false);
  assert.match(asked, /1 changed file: draft\.txt/);
  assert.equal(existsSync(join(dropPath, "draft.txt")), true);

  await (await first.driver.findElement(byText("button", "sb-sheet-btn", "Discard…"))).click();
  await answerQuestion(world, first, true);
  await waitForText(first, `${pane(3)} .msg-system`, "Discarded the worktree");
  assert.equal(existsSync(dropPath), false);
  assert.equal(git(repo, "branch", "--list", "pimlet/*", "--format=%(refname:short)"), "pimlet/keep\n");
  assert.equal(existsSync(join(keepPath, "story.txt")), true);
  assert.ok(keepPath.startsWith(root));

  // After a restart the kept tab is back in its worktree; a worktree removed meanwhile is a note.
  await first.driver.quit();
  const sessions = JSON.parse(readFileSync(join(world.dataDir, "sessions.json"), "utf8"));
  const kept = sessions.tabs.find((tab) => tab.worktree?.branch === "pimlet/keep");
  assert.ok(kept, JSON.stringify(sessions.tabs));
  sessions.tabs.push({ ...kept, id: "ghost-tab", name: "ghost", order: 9, ptyId: undefined, worktree: { ...kept.worktree, path: join(root, "gone") } });
  writeFileSync(join(world.dataDir, "sessions.json"), JSON.stringify(sessions));

  const app = await world.launch();
  await waitForWorkspace(app, 3);
  await typeCommand(app, 2, "pwd");
  await waitForText(app, `${pane(2)} .msg-output`, keepPath);
  await waitForText(app, `${pane(3)} .msg-system`, `The worktree ${join(root, "gone")} is gone`);
  assert.equal(existsSync(join(root, "gone")), false);
});
