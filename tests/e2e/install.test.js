// Installing Pimlet as a desktop application: `make install` into a staging folder, the
// installed files as desktops read them, the installed executable as a single instance per
// user, `make uninstall`, and the Debian package's metadata and contents.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startWorld, waitUntil } from "./harness.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const VERSION = "0.4.0";
const ICON_SIZES = [16, 32, 48, 64, 128, 256, 512];
const PREFIX = "/usr";

let destdir;
let installed;

function make(...args) {
  return execFileSync("make", ["--no-print-directory", "-C", repo, ...args], { stdio: ["ignore", "pipe", "pipe"] }).toString();
}

function filesUnder(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true }).filter((name) => !statSync(join(folder, name)).isDirectory());
}

before(() => {
  destdir = mkdtempSync(join(tmpdir(), "pimlet-destdir-"));
  make("install", `DESTDIR=${destdir}`, `PREFIX=${PREFIX}`);
  installed = (path) => join(destdir, PREFIX, path);
});

after(() => rmSync(destdir, { recursive: true, force: true }));

test("make install puts the executable, desktop entry, every icon size and the metadata under DESTDIR and PREFIX", () => {
  const expected = [
    "bin/pimlet",
    "lib/pimlet/libpimlet-gui.so",
    "share/applications/com.tollen.pimlet.desktop",
    "share/metainfo/com.tollen.pimlet.metainfo.xml",
    "share/icons/hicolor/scalable/apps/com.tollen.pimlet.svg",
    ...ICON_SIZES.map((size) => `share/icons/hicolor/${size}x${size}/apps/com.tollen.pimlet.png`),
  ];
  assert.deepEqual(filesUnder(join(destdir, PREFIX)).sort(), [...expected].sort());
  assert.ok(statSync(installed("bin/pimlet")).mode & 0o111, "the executable can be run");
  // Nothing outside the prefix: a staged install must be movable as it is.
  assert.deepEqual(readdirSync(destdir), [PREFIX.slice(1)]);
});

test("the installed desktop entry and metadata pass the desktop's own validators", () => {
  execFileSync("desktop-file-validate", [installed("share/applications/com.tollen.pimlet.desktop")]);
  const metainfo = installed("share/metainfo/com.tollen.pimlet.metainfo.xml");
  execFileSync("appstreamcli", ["validate", "--no-net", "--pedantic", metainfo]);
  const text = readFileSync(metainfo, "utf8");
  assert.match(text, /<metadata_license>CC0-1\.0<\/metadata_license>/);
  assert.match(text, /<release version="0\.4\.0"/);
  assert.match(text, /<content_rating type="oars-1\.1"/);
  assert.ok((text.match(/<caption>/g) ?? []).length >= 2, "each screenshot has its caption");
});

test("pimlet --version and --help answer and exit; an unknown option prints the usage and exits 2", () => {
  const binary = installed("bin/pimlet");
  const cases = [
    { args: ["--version"], status: 0, stdout: `pimlet ${VERSION}\n`, stderr: "" },
    { args: ["--help"], status: 0, stdout: /^Usage: pimlet \[OPTION\.\.\.\]\n[\s\S]*--new-tab/, stderr: "" },
    { args: ["--bogus"], status: 2, stdout: "", stderr: /^pimlet: unknown option "--bogus"\n\nUsage: pimlet/ },
    { args: ["--cwd", "/tmp"], status: 2, stdout: "", stderr: /--cwd says where a new tab starts[\s\S]*Usage:/ },
  ];
  for (const { args, status, stdout, stderr } of cases) {
    // No display: these must answer before the app would need one.
    const run = spawnSync(binary, args, { env: { PATH: process.env.PATH }, encoding: "utf8", timeout: 10000 });
    assert.equal(run.status, status, `${args.join(" ")}: ${run.stderr}`);
    for (const [stream, want] of [["stdout", stdout], ["stderr", stderr]]) {
      if (want instanceof RegExp) assert.match(run[stream], want, `${args.join(" ")} ${stream}`);
      else assert.equal(run[stream], want, `${args.join(" ")} ${stream}`);
    }
  }
});

// The pids of the process's descendants, from /proc.
function descendantsOf(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

// The working directories of the shells the app started (its descendants running bash).
function shellDirectories(pid) {
  const directories = [];
  for (const child of descendantsOf(pid)) {
    try {
      if (readFileSync(`/proc/${child}/comm`, "utf8").trim() !== "bash") continue;
      directories.push(readlinkSync(`/proc/${child}/cwd`));
    } catch {
      // gone meanwhile
    }
  }
  return directories.sort();
}

function savedTabs(world) {
  try {
    return JSON.parse(readFileSync(join(world.dataDir, "sessions.json"), "utf8")).tabs ?? [];
  } catch {
    return [];
  }
}

function startDbus() {
  const [address, pid] = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"])
    .toString()
    .split("\n");
  return { address, stop: () => process.kill(Number(pid)) };
}

// With a session bus GApplication could claim uniqueness on its own; without one (as here by
// default, and under ssh or bare X sessions) only our socket keeps the app to one instance.
for (const withBus of [false, true]) {
  test(`a second launch with --new-tab --cwd /tmp adds a tab in /tmp to the running instance (${withBus ? "with" : "without"} a session bus)`, async (t) => {
    const bus = withBus ? startDbus() : null;
    const world = await startWorld(bus ? { dbusAddress: bus.address } : {});
    const env = { ...world.env, PIMLET_DEBUG: "1" };
    const binary = installed("bin/pimlet");
    const first = spawn(binary, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let log = "";
    first.stderr.on("data", (chunk) => (log += chunk));
    const exited = new Promise((done) => first.on("exit", (code, signal) => done({ code, signal })));
    t.after(async () => {
      if (first.exitCode === null && first.signalCode === null) first.kill("SIGKILL");
      await world.close();
      bus?.stop();
    });

    await waitUntil(() => savedTabs(world).length === 1, "the first instance's first tab", 30000);
    await waitUntil(() => shellDirectories(first.pid).length === 1, "its shell");
    assert.match(log, /listening for later launches on /, "PIMLET_DEBUG=1 shows our debug messages");

    const second = spawnSync(binary, ["--new-tab", "--cwd", "/tmp"], { env, encoding: "utf8", timeout: 20000 });
    assert.equal(second.status, 0, `the second launch hands over and ends: ${second.stderr}`);
    assert.equal(world.windowIds("Pimlet").length, 1, "no second window");

    await waitUntil(() => savedTabs(world).length === 2, "the tab the second launch asked for");
    assert.equal(savedTabs(world)[1].cwd, "/tmp");
    await waitUntil(() => shellDirectories(first.pid).includes("/tmp"), "a shell of the first instance in /tmp");
    assert.match(log, /a second launch asks for a new tab in \/tmp/);

    // A launch without options only raises the window.
    const plain = spawnSync(binary, [], { env, encoding: "utf8", timeout: 20000 });
    assert.equal(plain.status, 0, plain.stderr);
    await new Promise((r) => setTimeout(r, 700)); // longer than the tabs' save delay
    assert.equal(savedTabs(world).length, 2);

    // A directory that does not exist is refused by the launch itself, not sent on.
    const missing = spawnSync(binary, ["--new-tab", "--cwd", "/no/such/folder"], { env, encoding: "utf8", timeout: 20000 });
    assert.equal(missing.status, 1);
    assert.match(missing.stderr, /^pimlet: --cwd \/no\/such\/folder: /);

    first.kill("SIGTERM");
    assert.deepEqual(await exited, { code: 0, signal: null });
    assert.equal(existsSync(join(world.env.XDG_RUNTIME_DIR, "com.tollen.pimlet.socket")), false, "the socket goes with it");
  });
}

test("make uninstall removes every installed file and nothing else", () => {
  const keep = join(destdir, PREFIX, "share/applications/someone-else.desktop");
  execFileSync("sh", ["-c", `echo '[Desktop Entry]' > "${keep}"`]);
  make("uninstall", `DESTDIR=${destdir}`, `PREFIX=${PREFIX}`);
  assert.deepEqual(filesUnder(join(destdir, PREFIX)), ["share/applications/someone-else.desktop"]);
});

test("make package builds a Debian package of the same files, depending on its libraries and the programs it runs", () => {
  make("package");
  const deb = join(repo, "build", `pimlet_${VERSION}_amd64.deb`);
  const info = execFileSync("dpkg-deb", ["--info", deb]).toString();
  const field = (name) => info.match(new RegExp(`^ ${name}: (.*)$`, "m"))?.[1];
  assert.equal(field("Package"), "pimlet");
  assert.equal(field("Version"), VERSION);
  assert.equal(field("Architecture"), "amd64");
  const depends = field("Depends").split(/,\s*/).map((entry) => entry.split(" ")[0]);
  // From the executable's shared libraries...
  for (const library of ["libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libglib2.0-0", "libstdc++6"]) {
    assert.ok(depends.includes(library), `depends on ${library}: ${field("Depends")}`);
  }
  // ...and the programs it runs.
  for (const program of ["procps", "lsof", "git", "xdg-utils"]) {
    assert.ok(depends.includes(program), `depends on ${program}`);
  }

  const contents = execFileSync("dpkg-deb", ["--contents", deb])
    .toString()
    .trim()
    .split("\n")
    .map((line) => line.split(/\s+/));
  for (const [permissions, owner, , , , path] of contents) {
    assert.equal(owner, "root/root", path);
    assert.ok(path.startsWith("./usr/") || path === "./", `${path} lies under /usr`);
    if (!permissions.startsWith("d")) assert.ok(["-rw-r--r--", "-rwxr-xr-x"].includes(permissions), `${path} ${permissions}`);
  }
  const files = contents.filter(([permissions]) => !permissions.startsWith("d")).map((entry) => entry[5]);
  assert.deepEqual(files.sort(), [
    "./usr/bin/pimlet",
    "./usr/lib/pimlet/libpimlet-gui.so",
    "./usr/share/applications/com.tollen.pimlet.desktop",
    "./usr/share/icons/hicolor/scalable/apps/com.tollen.pimlet.svg",
    ...ICON_SIZES.map((size) => `./usr/share/icons/hicolor/${size}x${size}/apps/com.tollen.pimlet.png`),
    "./usr/share/metainfo/com.tollen.pimlet.metainfo.xml",
  ].sort());
});
