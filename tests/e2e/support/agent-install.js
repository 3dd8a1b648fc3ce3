// The coding agents' own releases at pinned versions, installed once per machine into a folder of
// the temporary directory named after the versions, and shared by every test file that runs them.
// They are tools for testing and never part of the product.
import { execFile } from "node:child_process";
import { after, before } from "node:test";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

// A cold install downloads a few hundred megabytes; npm's cache makes later ones quick.
export const INSTALL_LIMIT_MS = 15 * 60 * 1000;

/** Installs the packages (unless a finished install of exactly them is there); answers its folder. */
export async function installAgents(packages) {
  const wanted = [...packages].sort();
  const name = createHash("sha256").update(wanted.join("\n")).digest("hex").slice(0, 12);
  const prefix = join(tmpdir(), `pimlet-e2e-agents-${name}`);
  const done = join(prefix, "installed.json");
  if (existsSync(done) && readFileSync(done, "utf8") === JSON.stringify(wanted)) return prefix;
  // What an interrupted install left behind is not trusted.
  rmSync(prefix, { recursive: true, force: true });
  const started = Date.now();
  await promisify(execFile)(
    "npm",
    ["install", "--prefix", prefix, "--no-audit", "--no-fund", "--no-save", "--loglevel=error", ...wanted],
    { timeout: INSTALL_LIMIT_MS, maxBuffer: 64 * 1024 * 1024 },
  );
  writeFileSync(done, JSON.stringify(wanted));
  console.log(`installed ${wanted.join(", ")} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return prefix;
}

export const agentBinary = (prefix, name) => join(prefix, "node_modules", ".bin", name);

/**
 * An agent stopped by its terminal going away (job control) never sees the hangup: whatever still
 * runs from the install folder once its test's home is gone is ended when a test file is done
 * with it. Agents of another run sharing the folder, whose homes are still there, are left alone.
 */
export function killAgentsFrom(prefix) {
  for (const pid of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(prefix)) continue;
      const home = readFileSync(`/proc/${pid}/environ`, "utf8")
        .split("\0")
        .find((entry) => entry.startsWith("HOME="))
        ?.slice("HOME=".length);
      if (home === undefined || !existsSync(home)) process.kill(Number(pid), "SIGKILL");
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
}

/**
 * For a test file that runs these agents: installs them before its tests and ends what still
 * runs of them after. Answers a function giving the install folder.
 */
export function useAgents(agents) {
  let prefix = null;
  before(
    async () => {
      prefix = await installAgents(agents.map((agent) => agent.pkg));
    },
    { timeout: INSTALL_LIMIT_MS + 60 * 1000 },
  );
  after(() => {
    if (prefix) killAgentsFrom(prefix);
  });
  return () => prefix;
}
