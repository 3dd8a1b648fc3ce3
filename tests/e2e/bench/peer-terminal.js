// The peer terminal: Alacritty, from Debian's package, on the same X server as the app (under
// Xvfb it draws through Mesa's software OpenGL, as the app's page draws without a GPU), running
// the same command. Its shell stamps the command's start and end, then asks for a status report
// (CSI 5 n) and waits for the answer: Alacritty answers once it has parsed everything before the
// request into its grid, so that stamp is the end of the output in the terminal, short of the
// one frame that draws it.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { readStampMs, stampCommand } from "./shell-stamps.js";

const LIMIT_MS = 600000;

/**
 * Runs `command` in an Alacritty window of `columns` × `lines` on the world's display. Answers
 * milliseconds from the command's start to its exit, and to the terminal having parsed all of
 * its output.
 */
export async function inAlacritty(world, command, { columns, lines }) {
  const work = mkdtempSync(join(tmpdir(), "pimlet-bench-peer-"));
  try {
    const script = join(work, "run.sh");
    writeFileSync(
      script,
      [
        stampCommand(join(work, "start")),
        command,
        stampCommand(join(work, "exited")),
        "stty raw -echo",
        `printf '\\033[5n'`,
        "head -c 4 > /dev/null",
        stampCommand(join(work, "parsed")),
        "",
      ].join("\n"),
    );
    const args = ["-o", `window.dimensions.columns=${columns}`, "-o", `window.dimensions.lines=${lines}`, "-e", "sh", script];
    const peer = spawn("alacritty", args, { env: world.env, stdio: ["ignore", "ignore", "pipe"] });
    let log = "";
    peer.stderr.on("data", (chunk) => (log = (log + chunk).slice(-4000)));
    const timer = setTimeout(() => peer.kill(), LIMIT_MS);
    const code = await new Promise((done, fail) => {
      peer.on("error", fail);
      peer.on("exit", done);
    }).finally(() => clearTimeout(timer));
    if (code !== 0) throw new Error(`alacritty exited with ${code}: ${log}`);
    const start = readStampMs(join(work, "start"));
    return { exitedMs: readStampMs(join(work, "exited")) - start, parsedMs: readStampMs(join(work, "parsed")) - start };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
