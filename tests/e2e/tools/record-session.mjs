// Records what a program shows on a terminal, with timing, as an agent session of the corpus.
//
//   node tests/e2e/tools/record-session.mjs PLAN.json
//
// The plan names the program, its environment and the keys to press:
//   { "out": "web/state/agent/fixtures/agent-sessions/codex-sign-in.json", "agent": "codex",
//     "description": "…", "columns": 120, "rows": 40, "cwd": "/tmp/x", "env": { "HOME": "/tmp/h" },
//     "command": ["/tmp/agents/node_modules/.bin/codex"],
//     "steps": [ { "waitFor": "Sign in with ChatGPT" }, { "sleep": 500 }, { "keys": "\u001b[B" }, { "type": "hi" } ],
//     "endAfter": 3000 }
// The program runs on a pseudo-terminal (pty-bridge.py) whose answers to the program's queries
// (cursor position, device attributes, colours) come from the same emulator the app uses, so
// programs that wait for them start as they would in a tab. The recording has no checkpoints:
// they are added by hand from the screens written next to it (OUT.screens.txt, one per chunk).
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../..", "..");
const { Terminal } = createRequire(join(repo, "web", "package.json"))("@xterm/xterm");

const plan = JSON.parse(readFileSync(process.argv[2], "utf8"));
const columns = plan.columns ?? 120;
const rows = plan.rows ?? 40;
const terminal = new Terminal({ cols: columns, rows, scrollback: 1000, allowProposedApi: true });

const bridge = spawn("python3", [join(here, "pty-bridge.py"), String(columns), String(rows), ...plan.command], {
  cwd: plan.cwd,
  env: { PATH: process.env.PATH, LANG: "C.UTF-8", TERM: "xterm-256color", COLORTERM: "truecolor", ...plan.env },
  stdio: ["pipe", "pipe", "pipe"],
});
terminal.onData((answer) => {
  if (process.env.RECORD_DEBUG) process.stderr.write(`answer ${JSON.stringify(answer)}\n`);
  bridge.stdin.write(answer);
});

let childPid = null;
let program = null;
bridge.stderr.setEncoding("utf8");
bridge.stderr.on("data", (text) => {
  if (childPid === null) childPid = Number.parseInt(text, 10);
});

const start = Date.now();
const events = [];
const screens = [];
let exited = false;

function screenText() {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let row = 0; row < rows; row++) lines.push(buffer.getLine(buffer.viewportY + row)?.translateToString(true) ?? "");
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines.join("\n");
}

const decoder = new TextDecoder("utf-8", { fatal: false });
bridge.stdout.on("data", (chunk) => {
  const at = Date.now() - start;
  const text = decoder.decode(chunk, { stream: true });
  if (text === "") return;
  events.push({ at, output: text });
  noteProgram();
  terminal.write(text, () => {
    const buffer = terminal.buffer.active;
    screens.push(`=== at ${at} ms (cursor ${buffer.cursorY + 1},${buffer.cursorX + 1}, ${buffer.type})\n${screenText()}`);
  });
});

// The foreground program as the app would look it up: its name and its arguments joined.
function noteProgram() {
  if (childPid === null) return;
  try {
    const name = readFileSync(`/proc/${childPid}/comm`, "utf8").trim();
    const commandLine = readFileSync(`/proc/${childPid}/cmdline`, "utf8").replace(/\0+$/, "").replaceAll("\0", " ");
    if (commandLine !== "") program = { name, commandLine }; // empty once it has exited
  } catch {
    // it has exited
  }
}

const exit = new Promise((done) =>
  bridge.on("exit", (code) => {
    exited = true;
    done(code);
  }),
);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(text, limitMs) {
  const deadline = Date.now() + limitMs;
  while (!screenText().includes(text)) {
    if (exited) throw new Error(`the program exited before showing ${JSON.stringify(text)}\n${screenText()}`);
    if (Date.now() > deadline) throw new Error(`no ${JSON.stringify(text)} on the screen:\n${screenText()}`);
    await sleep(50);
  }
}

for (const step of plan.steps ?? []) {
  if (step.waitFor !== undefined) await waitFor(step.waitFor, step.timeout ?? 20000);
  if (step.sleep !== undefined) await sleep(step.sleep);
  // A key (an escape sequence stays whole) or typed text, one character at a time as typed:
  // some programs read a burst of text as a paste.
  if (step.keys !== undefined) bridge.stdin.write(step.keys);
  for (const character of step.type ?? "") {
    bridge.stdin.write(character);
    await sleep(step.keyDelay ?? 40);
  }
}
noteProgram();
const code = await Promise.race([exit, sleep(plan.endAfter ?? 3000).then(() => null)]);
if (code === null) {
  // Still running: stop the whole pseudo-terminal session.
  if (childPid !== null) {
    try {
      process.kill(childPid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  await exit;
}

const session = {
  agent: plan.agent,
  description: plan.description,
  program: plan.program ?? program,
  columns,
  rows,
  events,
};
const out = resolve(plan.out);
writeFileSync(out, `${JSON.stringify(session, null, 2)}\n`);
writeFileSync(`${out}.screens.txt`, `${screens.join("\n\n")}\n`);
process.stderr.write(`${events.length} chunks over ${events.at(-1)?.at ?? 0} ms; program ${JSON.stringify(session.program)}; exit ${code}\n`);
process.stderr.write(`${screenText()}\n`);
terminal.dispose();
