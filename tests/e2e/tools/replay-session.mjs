// Plays one agent session of the corpus on this terminal with its timing, as the agent did.
//
//   node tests/e2e/tools/replay-session.mjs [--no-wait] [--from MS] [--started FILE] SESSION.json
//
// Each `output` event is written at its `at` (ms since start); checkpoints are for the tests and
// are skipped. The process takes the recorded program's name and command line, so a terminal
// that looks up its foreground program sees the agent, not node. Like an agent, it holds the
// terminal raw while it plays and, at the end, waits for Enter (or Ctrl-C, Ctrl-D) before it
// exits; --no-wait exits as soon as the last event is written. Ctrl-C stops it at any time.
// --from MS starts at that moment of the session: what came before is written at once (agents
// that spend their first seconds waiting on the network). --started FILE writes the moment the
// session's time 0 stands for (ms since the epoch) to FILE, for tests that judge what a terminal
// shows at the session's checkpoints.
import { readFileSync, writeFileSync } from "node:fs";

const USAGE = "usage: replay-session.mjs [--no-wait] [--from MS] [--started FILE] SESSION.json\n";
const options = { wait: true, from: 0, startedFile: undefined, file: undefined };
for (let index = 2; index < process.argv.length; index++) {
  const arg = process.argv[index];
  if (arg === "--no-wait") options.wait = false;
  else if (arg === "--from") options.from = Number(process.argv[++index]);
  else if (arg === "--started") options.startedFile = process.argv[++index];
  else if (!arg.startsWith("--") && options.file === undefined) options.file = arg;
  else options.file = null;
}
if (!options.file || !Number.isFinite(options.from) || (process.argv.includes("--started") && !options.startedFile)) {
  process.stderr.write(USAGE);
  process.exit(2);
}
const { wait, from, startedFile, file } = options;
const session = JSON.parse(readFileSync(file, "utf8"));

// The kernel keeps a name of its own beside the arguments (/proc/<pid>/comm, at most 15
// bytes). Setting the title rewrites the arguments and cuts that name from the title, so the
// recorded name is written after it.
process.title = session.program.commandLine;
try {
  writeFileSync("/proc/self/comm", session.program.name.slice(0, 15));
  // The title only gets the room the arguments had: a shorter invocation cuts it.
  const shown = readFileSync("/proc/self/cmdline", "utf8").replace(/\0+$/, "").replaceAll("\0", " ");
  if (shown !== session.program.commandLine) {
    process.stderr.write(
      `replay-session: the command line has room for ${JSON.stringify(shown)} only; ` +
        `run it with longer (absolute) paths so that it can show ${JSON.stringify(session.program.commandLine)}\n`,
    );
    process.exit(2);
  }
} catch (error) {
  // Not Linux: the title alone has to do.
  if (error.code !== "ENOENT") throw error;
}

const interactive = process.stdin.isTTY === true;
let finished = false;
let inputEnded = false;

function stop(code) {
  if (interactive) process.stdin.setRawMode(false);
  // Written out first: a pipe takes writes later, a terminal at once.
  process.stdout.write("", () => process.exit(code));
}

if (interactive) process.stdin.setRawMode(true);
process.stdin.on("data", (data) => {
  const text = data.toString("latin1");
  if (text.includes("\x03")) stop(130);
  if (finished && /[\r\n\x04]/.test(text)) stop(0);
});
process.stdin.on("end", () => {
  inputEnded = true;
  if (finished) stop(0);
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const start = performance.now() - from;
if (startedFile) writeFileSync(startedFile, String(Math.round(performance.timeOrigin + start)));
for (const event of session.events) {
  if (event.output === undefined) continue;
  // Against the start, not the previous write, so delays do not add up.
  const due = start + event.at - performance.now();
  if (due > 0) await sleep(due);
  process.stdout.write(event.output);
}
finished = true;
if (!wait || inputEnded) stop(0);
