// Starts what an end-to-end test needs: an X server of its own (Xvfb), WebKitWebDriver, and the
// real application in automation mode with a fresh HOME and data directory.
import { spawn, execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder } from "selenium-webdriver";
import { pageCall } from "./support/page-call.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const appBinary = process.env.PIMLET_BINARY ?? join(repo, "build", "pimlet");
const toolsDir = join(repo, "tests", "e2e", "tools");

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number to the given descriptor.
function startXvfb() {
  return new Promise((done, fail) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1400x900x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let text = "";
    xvfb.on("error", fail);
    xvfb.on("exit", (code) => fail(new Error(`Xvfb exited with ${code}`)));
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) done({ process: xvfb, display: `:${text.trim()}` });
    });
  });
}

async function waitForDriver(url, driver) {
  for (let attempt = 0; attempt < 200; attempt++) {
    if (driver.exitCode !== null) throw new Error("WebKitWebDriver exited");
    try {
      const reply = await fetch(`${url}/status`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}

// One test's world: display, driver, home folder. `launch` starts the app (again) in it.
// `options.dbusAddress` gives the app a session bus (the launcher badge and notifications need one);
// `options.pathPrefix` puts a folder of stand-in programs ahead of the PATH the app inherits.
export async function startWorld(options = {}) {
  const home = mkdtempSync(join(tmpdir(), "pimlet-e2e-"));
  const dataHome = join(home, ".local", "share");
  mkdirSync(dataHome, { recursive: true });
  const xvfb = await startXvfb();
  const port = await freePort();
  const env = {
    PATH: options.pathPrefix ? `${options.pathPrefix}:${process.env.PATH}` : process.env.PATH,
    LANG: "C.UTF-8",
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_RUNTIME_DIR: home,
    SHELL: options.shell ?? "/bin/bash",
    DISPLAY: xvfb.display,
    NO_AT_BRIDGE: "1",
  };
  // Tests draw without compositing, whatever the machine; a measurement of what users get
  // leaves the choice to the programs.
  if (!options.compositingFromPrograms) env.WEBKIT_DISABLE_COMPOSITING_MODE = "1";
  if (options.dbusAddress) env.DBUS_SESSION_BUS_ADDRESS = options.dbusAddress;
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  driverProcess.stderr.on("data", (chunk) => (log += chunk));
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url, driverProcess);

  const sessions = [];
  const world = {
    home,
    dataDir: join(dataHome, "com.tollen.pimlet"),
    display: xvfb.display,
    env,
    log: () => log,
    async launch() {
      // WebKitWebDriver keeps one session; the previous run of the app must be let go first.
      while (sessions.length > 0) await sessions.pop().quit().catch(() => {});
      const driver = await new Builder()
        .usingServer(url)
        .withCapabilities({
          browserName: "Pimlet",
          "webkitgtk:browserOptions": { binary: appBinary, args: ["--automation"] },
        })
        .build();
      sessions.push(driver);
      return new App(driver);
    },
    // Real key presses through the X server, as a user's keyboard would send them.
    // Ids of the visible X windows with exactly this title.
    windowIds(windowTitle) {
      try {
        return execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${windowTitle}$`], {
          env: { ...process.env, DISPLAY: xvfb.display },
        })
          .toString()
          .trim()
          .split("\n")
          .filter(Boolean);
      } catch {
        return []; // xdotool exits with 1 when nothing matches
      }
    },
    // Whether GTK animates, which WebKit also answers prefers-reduced-motion from; read when the
    // app starts.
    setDesktopMotion(enabled) {
      const folder = join(env.XDG_CONFIG_HOME, "gtk-3.0");
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, "settings.ini"), `[Settings]\ngtk-enable-animations=${enabled}\n`);
    },
    // Gives the keyboard focus to the newest visible window with this title; answers its id.
    focusWindow(windowTitle) {
      const ids = world.windowIds(windowTitle);
      if (ids.length === 0) throw new Error(`no window titled ${windowTitle}`);
      const id = ids[ids.length - 1];
      execFileSync("xdotool", ["windowfocus", "--sync", id], { env: { ...process.env, DISPLAY: xvfb.display } });
      return id;
    },
    // Presses keys in the newest visible window with this title, as a keyboard does: into the
    // focused window. Sent to a window by id instead, a key now and then never reached a menu
    // accelerator of a window that had just taken the focus itself.
    pressKeys(windowTitle, ...keys) {
      world.focusWindow(windowTitle);
      execFileSync("xdotool", ["key", "--clearmodifiers", ...keys], {
        env: { ...process.env, DISPLAY: xvfb.display },
      });
    },
    // Asks the newest visible window with this title to close, as its title bar's close button
    // does; the app may answer by asking the user first.
    requestWindowClose(windowTitle) {
      const ids = world.windowIds(windowTitle);
      if (ids.length === 0) throw new Error(`no window titled ${windowTitle}`);
      execFileSync("python3", [join(toolsDir, "close-window.py"), ids[ids.length - 1]], {
        env: { ...process.env, DISPLAY: xvfb.display },
      });
    },
    // Holds keys down for a while, as a slow finger does: past the X server's repeat delay
    // (660 ms by default) the keyboard repeats them until they come up.
    async holdKeys(windowTitle, keys, milliseconds) {
      world.focusWindow(windowTitle);
      const env = { ...process.env, DISPLAY: xvfb.display };
      execFileSync("xdotool", ["keydown", "--clearmodifiers", keys], { env });
      await new Promise((r) => setTimeout(r, milliseconds));
      execFileSync("xdotool", ["keyup", keys], { env });
    },
    // Types text into the newest visible window with this title, into whatever has the focus
    // there, as a keyboard does (see pressKeys).
    typeText(windowTitle, text) {
      world.focusWindow(windowTitle);
      execFileSync("xdotool", ["type", "--clearmodifiers", "--delay", "20", text], {
        env: { ...process.env, DISPLAY: xvfb.display },
      });
    },
    async close() {
      for (const driver of sessions) await driver.quit().catch(() => {});
      driverProcess.kill();
      xvfb.process.removeAllListeners("exit");
      xvfb.process.kill();
      // The app's last writers (shells saving their history as they hang up, WebKit's helper
      // processes) may still write for a moment after the app is gone.
      for (let attempt = 1; ; attempt++) {
        try {
          rmSync(home, { recursive: true, force: true });
          break;
        } catch (error) {
          if (attempt === 40) {
            const left = execFileSync("sh", ["-c", `ls -laR "${home}" | head -40`]).toString();
            throw new Error(`${error.message}\n${left}`);
          }
          await new Promise((r) => setTimeout(r, 250));
        }
      }
    },
  };
  return world;
}

// The running application as the page of one of its windows sees it.
export async function waitUntil(condition, what, limitMs = 15000) {
  const deadline = Date.now() + limitMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export class App {
  constructor(driver) {
    this.driver = driver;
  }

  // Calls the bridge from the current window's page; resolves to {ok} or {err}.
  call(cmd, args = {}) {
    return this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       ${pageCall}(arguments[0], arguments[1]).then(done, (e) => done({ thrown: String(e) }));`,
      cmd,
      args,
    );
  }

  // Starts recording "pimlet-event" events in the current window's page.
  record() {
    return this.driver.executeScript(`
      if (!window.__recorded) {
        window.__recorded = [];
        window.addEventListener("pimlet-event", (e) => window.__recorded.push(e.detail));
      }`);
  }

  recorded() {
    return this.driver.executeScript("return window.__recorded ?? []");
  }

  // Waits until an event recorded in the current window satisfies `match`.
  async waitForEvent(match, what, limitMs = 20000) {
    const deadline = Date.now() + limitMs;
    for (;;) {
      const events = await this.recorded();
      const found = events.find(match);
      if (found) return found;
      if (Date.now() > deadline) {
        throw new Error(`no ${what} among ${JSON.stringify(events).slice(0, 2000)}`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async switchToLabel(label) {
    for (const handle of await this.driver.getAllWindowHandles()) {
      await this.driver.switchTo().window(handle);
      const current = await this.call("shell.window.current");
      if (current.ok === label) return;
    }
    throw new Error(`no window labelled ${label}`);
  }

  async waitForWindowCount(count, limitMs = 20000) {
    const deadline = Date.now() + limitMs;
    for (;;) {
      const handles = await this.driver.getAllWindowHandles();
      if (handles.length >= count) return handles;
      if (Date.now() > deadline) throw new Error(`expected ${count} windows, have ${handles.length}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}
