// Tabs in git worktrees of their own, on real repositories: made from the dialog, reviewed in
// the Changes page, committed, merged, discarded and brought back after a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { waitUntil } from "./harness.js";
import { By, Key, byText, clickOn, count, fillWorktreeDialog, openChangesPage, openWorkspace, seedTheme, pane, saveScreenshot, textOf, typeCommand, waitForIdle, waitForSelector, waitForText, waitForTheme, waitForWorkspace } from "./ui.js";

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

/** The folder of the Pimlet worktree named `name`, as git lists it. */
function worktreePath(repo, name) {
  const folders = git(repo, "worktree", "list", "--porcelain")
    .split("\n")
    .filter((line) => line.startsWith("worktree "))
    .map((line) => line.slice("worktree ".length));
  const found = folders.find((folder) => folder.endsWith(`/${name}`));
  assert.ok(found, `${name} among ${folders.join(", ")}`);
  return found;
}

/** Opens "New Tab in Worktree" from the menu, types the repository and name, and waits for the tab. */
async function openWorktreeTab(app, repo, name) {
  const panes = await count(app, ".grid-pane");
  await fillWorktreeDialog(app, repo, name);
  await (await app.driver.findElement(By.css(".worktree-name"))).sendKeys(Key.ENTER);
  try {
    await waitUntil(async () => (await count(app, ".grid-pane")) > panes, `the tab of worktree ${name}`, 20000);
  } catch (error) {
    const fields = await app.driver.executeScript(
      "return [...document.querySelectorAll('.worktree-dialog input')].map((e) => e.value).join(' | ') + ' / ' + (document.querySelector('.worktree-dialog')?.textContent ?? 'no dialog')",
    );
    throw new Error(`${error.message}: ${fields}`);
  }
}

/** Picks a theme in the Settings window, as a user does, and waits for the main window to show it. */
async function chooseTheme(app, label, theme) {
  await clickOn(app, ".sidebar-settings-btn");
  await app.waitForWindowCount(2);
  await app.switchToLabel("settings");
  await waitForSelector(app, ".settings-theme-option");
  const option = By.xpath(`//button[contains(concat(' ', @class, ' '), ' settings-theme-option ') and contains(., '${label}')]`);
  await (await app.driver.findElement(option)).click();
  await app.driver.close();
  await app.switchToLabel("main");
  await waitForTheme(app, theme);
}

async function answerQuestion(app, confirm) {
  await waitForSelector(app, ".close-question");
  const lines = await textOf(app, ".close-question-line");
  if (confirm) await clickOn(app, ".close-question-confirm");
  else await (await app.driver.findElement(By.css(".close-question-cancel"))).sendKeys(Key.ESCAPE);
  return lines;
}

test("two worktree tabs edit one file apart; the Changes page shows each diff; commit and merge land it", async (t) => {
  let repo;
  const prepare = (w) => {
    repo = makeRepository(w);
    seedTheme("dark")(w);
  };
  const { world, app } = await openWorkspace(t, { prepare });
  await openWorktreeTab(app, repo, "left");
  await openWorktreeTab(app, repo, "right");
  assert.equal(git(repo, "worktree", "list").trim().split("\n").length, 3);

  // Each tab's shell runs in its own worktree: the same file changes apart.
  await typeCommand(app, 2, "sed -i s/two/LEFT/ story.txt");
  await waitForIdle(app, 2);
  await typeCommand(app, 3, "sed -i s/two/RIGHT/ story.txt");
  await waitForIdle(app, 3);
  const worktrees = join(world.dataDir, "worktrees");
  const leftPath = worktreePath(repo, "left");
  const rightPath = worktreePath(repo, "right");
  assert.ok(leftPath.startsWith(worktrees), leftPath);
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
  await waitForTheme(app, "dark");
  await saveScreenshot(app, "changes-view-dark.png");
  await chooseTheme(app, "Light", "light");
  await waitForText(app, ".diff-view .diff-added", "RIGHT");
  await saveScreenshot(app, "changes-view-light.png");

  await (await app.driver.findElement(By.css(".tab-list .tab-item:nth-child(2)"))).click();
  await waitForText(app, ".changes-branch", "pimlet/left");
  await clickOn(app, ".changes-file");
  await waitForText(app, ".diff-view .diff-added", "LEFT");

  // Commit with the tab's name, then merge into main.
  await clickOn(app, ".changes-actions .sb-sheet-btn:nth-child(1)");
  await (await waitForSelector(app, ".changes-commit-message")).sendKeys(Key.ENTER);
  await waitForText(app, ".changes-message", "Committed", 45000);
  assert.equal(git(leftPath, "log", "-1", "--format=%s"), "left\n");
  const merge = await app.driver.findElement(byText("button", "sb-sheet-btn", "Merge into main"));
  await waitUntil(() => merge.isEnabled(), "the Merge button after the commit");
  await merge.click();
  await waitForText(app, ".changes-message", "Merged 1 commit into main", 45000);
  assert.equal(readFileSync(join(repo, "story.txt"), "utf8"), "one\nLEFT\nthree\n");

  // The other tab's change now conflicts: refused, and both trees stay as they were.
  await (await app.driver.findElement(By.css(".tab-list .tab-item:nth-child(3)"))).click();
  await waitForText(app, ".changes-branch", "pimlet/right");
  git(rightPath, "commit", "-q", "-am", "right");
  const mainHead = git(repo, "rev-parse", "HEAD");
  await (await app.driver.findElement(byText("button", "sb-sheet-btn", "Merge into main"))).click();
  await waitForText(app, ".changes-message", "conflicts in story.txt: nothing was merged", 45000);
  assert.equal(git(repo, "rev-parse", "HEAD"), mainHead);
  assert.equal(git(repo, "status", "--porcelain"), "");
  assert.equal(readFileSync(join(repo, "story.txt"), "utf8"), "one\nLEFT\nthree\n");
  assert.equal(readFileSync(join(rightPath, "story.txt"), "utf8"), "one\nRIGHT\nthree\n");
  assert.equal(existsSync(join(repo, ".git", "MERGE_HEAD")), false);

  // A second tab takes the right tab's changes along to its next prompt, as a diff to review.
  await clickOn(app, `${pane(1)} .send-bar-attach`);
  await waitForSelector(app, ".attach-picker");
  await (await app.driver.findElement(byText("button", "attach-picker-changes", "±Changes of right"))).click();
  await waitForText(app, `${pane(1)} .attach-chips .attach-chip-name`, "Changes of right");
  await clickOn(app, `${pane(1)} .attach-chips .attach-chip-name`);
  const carried = await waitForText(app, `${pane(1)} .attach-chip-content`, "+RIGHT");
  assert.match(carried, /pimlet\/right against main[\s\S]*-two\n\+RIGHT/);
});

test("Discard asks first and removes only what it named; a worktree tab survives a restart", async (t) => {
  let repo;
  const { world, app: first } = await openWorkspace(t, { prepare: (w) => (repo = makeRepository(w)) });
  await openWorktreeTab(first, repo, "keep");
  await openWorktreeTab(first, repo, "drop");
  const root = join(world.dataDir, "worktrees");
  const keepPath = worktreePath(repo, "keep");
  const dropPath = worktreePath(repo, "drop");
  writeFileSync(join(dropPath, "draft.txt"), "unsaved work\n");

  await openChangesPage(first);
  await waitForText(first, ".changes-branch", "pimlet/drop");
  await (await first.driver.findElement(byText("button", "sb-sheet-btn", "Discard…"))).click();
  const asked = await answerQuestion(first, false);
  assert.match(asked, /1 changed file: draft\.txt/);
  assert.equal(existsSync(join(dropPath, "draft.txt")), true);

  await (await first.driver.findElement(byText("button", "sb-sheet-btn", "Discard…"))).click();
  await answerQuestion(first, true);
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
  await waitForWorkspace(app, 4);
  // Its shell starts in the worktree, and the tab still counts the worktree's changes.
  await waitForText(app, `${pane(2)} .pane-status-text`, `${basename(dirname(keepPath))}/keep`);
  await waitForText(app, `${pane(2)} .pane-status-changes`, "no changes");
  await waitForText(app, `${pane(4)} .msg-system`, `The worktree ${join(root, "gone")} is gone`);
  assert.equal(await count(app, `${pane(4)} .pane-status-changes`), 0);
  assert.equal(existsSync(join(root, "gone")), false);
});
