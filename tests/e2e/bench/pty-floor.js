// The floor for output through a tab: a shell command read from a bare pseudo-terminal as fast
// as it comes (build/native/pty_floor).
import { execFile } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const ptyFloorBinary = resolve(process.env.PIMLET_PTY_FLOOR_BINARY ?? join(repo, "build", "native", "pty_floor"));

/** Milliseconds from the command's start to the end of its output, read from a bare PTY. */
export function barePtyMs(command) {
  return new Promise((done, fail) => {
    execFile(ptyFloorBinary, [command], (error, stdout) => {
      if (error) fail(error);
      else done(JSON.parse(stdout).seconds * 1000);
    });
  });
}
