// What the end-to-end agent tests share: the state a tab shows, the pane's terminal size, and
// the tally of checkpoints judged against what the page showed.
import { waitUntil } from "./harness.js";
import { pane, textOf, typeCommand } from "./ui.js";

// The session card's status line names the tab's state in words; these are the words.
const STATE_OF_LABEL = [
  [/^Idle$/, "idle"],
  [/^Working\.\.\.$/, "working"],
  [/^Thinking\.\.\.$/, "thinking"],
  [/^Running .*\.\.\.$/, "toolRunning"],
  [/^Waiting for input$/, "waiting"],
  [/^Needs permission$/, "waitingForPermission"],
  [/^Error/, "error"],
  [/^Completed$/, "done"],
];

export function stateOfLabel(label) {
  const found = STATE_OF_LABEL.find(([pattern]) => pattern.test(label));
  return found ? found[1] : `unknown (${label})`;
}

/** The program's screen as the pane's live terminal shows it, row by row. */
export function screenOf(app, position = 1) {
  return app.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((row) => row.textContent.trimEnd()).join("\\n");`,
    `${pane(position)} .live-terminal .xterm-rows > div`,
  );
}

/** The state the sidebar's card for the tab at this place shows, and its tool name if any. */
export async function shownState(app, position = 1) {
  const label = await app.driver.executeScript(
    `const card = document.querySelectorAll(".sb-card-list .session-card")[arguments[0] - 1];
     return card ? card.querySelector(".session-card-status").textContent : "";`,
    position,
  );
  const toolName = /^Running (.*)\.\.\.$/.exec(label)?.[1];
  return { state: stateOfLabel(label), toolName };
}

async function terminalSize(app, position) {
  const marker = `size-${Date.now()}`;
  await typeCommand(app, position, `echo "$(stty size) ${marker}"`);
  let found = null;
  await waitUntil(
    async () => {
      const text = await textOf(app, `${pane(position)} .msg-output`);
      found = new RegExp(`(\\d+) (\\d+) ${marker}`).exec(text);
      return found !== null;
    },
    "the terminal's size",
    10000,
  );
  return { rows: Number(found[1]), columns: Number(found[2]) };
}

/**
 * Sizes the window until the pane's terminal has these columns and rows, so that a program
 * recorded at that size draws the same screen. Answers the size reached.
 */
export async function fitTerminal(app, columns, rows, position = 1) {
  let rect = await app.driver.manage().window().getRect();
  let size = await terminalSize(app, position);
  for (let attempt = 0; attempt < 6 && (size.columns !== columns || size.rows !== rows); attempt++) {
    rect = {
      x: 0,
      y: 0,
      width: rect.width + Math.round((columns - size.columns) * 8),
      height: rect.height + Math.round((rows - size.rows) * 16),
    };
    await app.driver.manage().window().setRect(rect);
    await new Promise((r) => setTimeout(r, 700));
    rect = await app.driver.manage().window().getRect();
    size = await terminalSize(app, position);
  }
  return size;
}

/**
 * Starts a log, kept in the page, of each change of the state the card of the tab at this place
 * shows, stamped with the page's clock (the machine's). Judging from the page's own log does not
 * depend on how quickly the driver's calls come back while the page is busy.
 */
export function recordStates(app, position = 1) {
  return app.driver.executeScript(
    `const position = arguments[0];
     const label = () => {
       const card = document.querySelectorAll(".sb-card-list .session-card")[position - 1];
       return card ? card.querySelector(".session-card-status").textContent : "";
     };
     window.__states = [{ at: Date.now(), label: label() }];
     const note = () => {
       const now = label();
       if (now !== window.__states[window.__states.length - 1].label) window.__states.push({ at: Date.now(), label: now });
     };
     new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });`,
    position,
  );
}

/** The log of `recordStates` as [{ at, state, toolName }]. */
export async function recordedStates(app) {
  const log = await app.driver.executeScript("return window.__states ?? []");
  return log.map(({ at, label }) => ({ at, state: stateOfLabel(label), toolName: /^Running (.*)\.\.\.$/.exec(label)?.[1] }));
}

/**
 * Starts a log, kept in the page, of the first moment each of these texts shows on the pane's
 * live terminal, stamped with the page's clock as `recordStates` stamps the states.
 */
export function recordScreenMarks(app, texts, position = 1) {
  return app.driver.executeScript(
    `const [texts, rows] = arguments;
     window.__marks = {};
     const note = () => {
       const screen = [...document.querySelectorAll(rows)].map((row) => row.textContent).join("\\n");
       for (const text of texts) if (!(text in window.__marks) && screen.includes(text)) window.__marks[text] = Date.now();
     };
     note();
     new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });`,
    texts,
    `${pane(position)} .live-terminal .xterm-rows > div`,
  );
}

/** The log of `recordScreenMarks`: each text that showed, and when. */
export async function recordedScreenMarks(app) {
  return app.driver.executeScript("return window.__marks ?? {}");
}

/**
 * Judges checkpoints `{ at, expect, toolName? }` (`at` on the page's clock, `expect` one state or
 * a list of states) against the logged states: right when an expected state (and tool) shows at
 * some moment from the checkpoint's time to `withinMs` after it; `lagMs` says when it showed.
 */
export function judge(checkpoints, log, withinMs) {
  return checkpoints.map((checkpoint) => {
    const expected = [checkpoint.expect].flat();
    const before = log.filter((entry) => entry.at <= checkpoint.at).at(-1);
    const within = log.filter((entry) => entry.at > checkpoint.at && entry.at <= checkpoint.at + withinMs);
    const shown = before ? [before, ...within] : within;
    const matches = (entry) =>
      expected.includes(entry.state) && (checkpoint.toolName === undefined || entry.toolName === checkpoint.toolName);
    // How long after the checkpoint the state showed at all, however late.
    const first = [before, ...log.filter((entry) => entry.at > checkpoint.at)].find((entry) => entry && matches(entry));
    return {
      at: checkpoint.at,
      expect: checkpoint.expect,
      right: shown.some(matches),
      shown: shown.map((entry) => entry.state),
      lagMs: first ? Math.max(0, first.at - checkpoint.at) : null,
    };
  });
}

/**
 * Judges each checkpoint of a session against the logged states within one second. Checkpoints
 * before `from` (a replay that skipped ahead) are not judged.
 */
export function judgeCheckpoints(session, startedAt, log, from = 0) {
  const checkpoints = session.events.filter((event) => event.expect !== undefined && event.at >= from);
  return judge(
    checkpoints.map((checkpoint) => ({ ...checkpoint, at: startedAt + checkpoint.at })),
    log,
    1000,
  ).map((verdict, i) => ({ ...verdict, at: checkpoints[i].at }));
}

/** Checkpoints right and judged, per agent, over the sessions of a test file. */
export class CheckpointTally {
  constructor() {
    this.byAgent = new Map();
  }

  add(agent, verdicts) {
    const entry = this.byAgent.get(agent) ?? { right: 0, total: 0 };
    entry.right += verdicts.filter((verdict) => verdict.right).length;
    entry.total += verdicts.length;
    this.byAgent.set(agent, entry);
  }

  lines(what, within = "1 s") {
    return [...this.byAgent].map(
      ([agent, { right, total }]) =>
        `${what} ${agent}: ${right}/${total} checkpoints right within ${within} (${Math.round((100 * right) / total)} %)`,
    );
  }
}
