// Starts build/quenfold under WebKitWebDriver with a private HOME and XDG
// directories, and gives tests the handles they need. See README.md.
import { spawn, execFile } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { signIn } from "./session.mjs";
import { WebDriverSession } from "./webdriver.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const buildDir = resolve(root, process.env.QUENFOLD_BUILD_DIR ?? "build");
export const binary = join(buildDir, "quenfold");
// The built-in client as staged for the executable.
export const clientDir = join(buildDir, "client");
export const APP_ID = "com.quenfold.app";
export const BUILTIN_ORIGIN = "quenfold-app://localhost";
export const LOCAL_SERVER = "http://127.0.0.1:47629";

const run = promisify(execFile);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `check` (sync or async) until it returns a truthy value.
export async function waitFor(check, { timeout = 20000, interval = 50, message } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${message ?? check.toString()}: ${last}`);
    }
    await sleep(interval);
  }
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
    server.on("error", fail);
  });
}

// A fresh HOME with XDG directories, a download directory and an empty
// browser stand-in (so shellOpen never reaches a real browser).
export function makeDirs() {
  const home = mkdtempSync(join(tmpdir(), "quenfold-e2e-"));
  const dirs = {
    home,
    dataHome: join(home, ".local", "share"),
    configHome: join(home, ".config"),
    cacheHome: join(home, ".cache"),
    stateHome: join(home, ".local", "state"),
    runtime: join(home, "run"),
    downloads: join(home, "Downloads"),
    opened: join(home, "opened-urls.txt"),
  };
  dirs.appData = join(dirs.dataHome, APP_ID);
  for (const d of [
    dirs.dataHome,
    dirs.configHome,
    dirs.cacheHome,
    dirs.stateHome,
    dirs.downloads,
  ]) {
    mkdirSync(d, { recursive: true });
  }
  mkdirSync(dirs.runtime, { recursive: true, mode: 0o700 });
  writeFileSync(join(dirs.configHome, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
  // Every URL the program opens "in the browser" is appended to dirs.opened.
  const apps = join(dirs.dataHome, "applications");
  mkdirSync(apps, { recursive: true });
  const recorder = join(home, "record-url.sh");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${dirs.opened}"\n`, { mode: 0o755 });
  writeFileSync(
    join(apps, "url-recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=URL recorder\nExec=${recorder} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n",
  );
  writeFileSync(
    join(dirs.configHome, "mimeapps.list"),
    "[Default Applications]\n" +
      ["http", "https", "mailto", "tel"]
        .map((s) => `x-scheme-handler/${s}=url-recorder.desktop\n`)
        .join(""),
  );
  return dirs;
}

export function environmentFor(dirs, extra = {}) {
  return {
    ...process.env,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.dataHome,
    XDG_CONFIG_HOME: dirs.configHome,
    XDG_CACHE_HOME: dirs.cacheHome,
    XDG_STATE_HOME: dirs.stateHome,
    XDG_RUNTIME_DIR: dirs.runtime,
    QUENFOLD_AUTOMATION: "1",
    ...extra,
  };
}

// The process id that owns the program's name on the session bus, or null.
async function instancePid() {
  try {
    const { stdout } = await run("dbus-send", [
      "--session",
      "--print-reply",
      "--dest=org.freedesktop.DBus",
      "/org/freedesktop/DBus",
      "org.freedesktop.DBus.GetConnectionUnixProcessID",
      `string:${APP_ID}`,
    ]);
    const match = /uint32 (\d+)/.exec(stdout);
    return match ? Number(match[1]) : null;
  } catch {
    return null;
  }
}

// What /proc says of a process: its parent, its state letter ("R", "S",
// "Z", ...) and its start time, which tells it apart from a later process
// that gets the same id; null once it is gone.
function statOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return { pid, state: fields[0], parent: Number(fields[1]), start: fields[19] };
  } catch {
    return null;
  }
}

// `proc` ({ pid, start }) still runs; one that has exited, though not yet
// reaped, no longer counts.
function alive(proc) {
  const now = statOf(proc.pid);
  return now !== null && now.start === proc.start && now.state !== "Z";
}

// Every process below `pid`: the program under the driver, and the web and
// network processes under the program.
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    const stat = /^\d+$/.test(entry) ? statOf(Number(entry)) : null;
    if (!stat) continue;
    if (!children.has(stat.parent)) children.set(stat.parent, []);
    children.get(stat.parent).push(stat);
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

// Waits a moment for `processes` to end on their own, then kills what is left.
async function reap(processes) {
  const gone = () => processes.every((p) => !alive(p));
  if (await waitFor(gone, { timeout: 5000 }).catch(() => false)) return;
  for (const p of processes) {
    try {
      if (alive(p)) process.kill(p.pid, "SIGKILL");
    } catch {
      // It went away on its own meanwhile.
    }
  }
  await waitFor(gone, { timeout: 5000 }).catch(() => {});
}

export class App {
  constructor(dirs, env, program = binary) {
    this.dirs = dirs;
    this.env = env;
    this.program = program;
    this.driver = null;
    this.session = null;
    this.pid = null;
    // Everything the driver and the program printed, over every launch.
    this.output = "";
  }

  // Starts WebKitWebDriver and, through a new session, the program with
  // `args`; resolves once the main window's page has loaded.
  async launch(args = []) {
    // The driver and the program's inspector server each take a port that
    // was free a moment before; another program on the machine can take it
    // in between, and then the session never comes. Such a start is retried.
    for (let attempt = 1; ; attempt++) {
      try {
        await this.connect(args);
        break;
      } catch (error) {
        await this.quit();
        if (attempt === 3) throw error;
        console.error(`starting the program again after: ${error.message}`);
      }
    }
    this.pid = await waitFor(instancePid, { message: "the program on the session bus" });
    await this.waitForClient();
    return this;
  }

  // Starts WebKitWebDriver and, through a new session, the program.
  async connect(args) {
    const port = await freePort();
    this.driverLog = "";
    this.driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: this.env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    const collect = (chunk) => {
      this.driverLog = (this.driverLog + chunk).slice(-20000);
      this.output += chunk;
    };
    this.driver.stdout.on("data", collect);
    this.driver.stderr.on("data", collect);
    const base = `http://127.0.0.1:${port}`;
    await waitFor(async () => (await fetch(base + "/status")).ok, { message: "WebKitWebDriver" });
    this.session = await WebDriverSession.create(
      base,
      { "webkitgtk:browserOptions": { binary: this.program, args } },
      { timeout: 60000 },
    );
  }

  // Waits until the main window's client has finished booting (see
  // waitForPage).
  async waitForClient() {
    await this.waitForPage({ timeout: 30000 });
  }

  // Waits until the current window's page has settled: its document has
  // loaded and, for pages of the built-in client, the host bridge is there.
  // A page that runs the client's boot has settled once the shell is drawn
  // or boot stopped with its red database message; until then it may still
  // leave for "/auth.html" and take a running script with it, and then the
  // sign-in page is the one waited for.
  async waitForPage({ timeout = 20000 } = {}) {
    await waitFor(
      async () =>
        await this.session.execute(`
          if (document.readyState !== "complete") return false;
          if (location.protocol !== "quenfold-app:") return true;
          if (!window.__quenfoldHost) return false;
          const boots = [...document.scripts].some((s) => s.src.endsWith("/js/application.js"));
          return !boots ||
            Boolean(document.getElementById("app-nav")) ||
            (document.body.textContent || "").startsWith("DB init failed: ");`),
      { timeout, message: "the page to settle" },
    );
  }

  // The first element matching `selector`, once there is one.
  waitForElement(selector, { timeout = 20000 } = {}) {
    return waitFor(() => this.session.find(selector).catch(() => null), {
      timeout,
      message: `an element matching ${selector}`,
    });
  }

  // Imports host-bindings in the page and awaits `body`, a function of the
  // module (`h`) and `args`: `app.call("h.exists(args[0])", [path])`.
  async call(body, args = []) {
    const result = await this.session.evaluate(
      `import("/js/host-bindings.js").then((h) => ((h, args) => ${body})(h, arguments[0]))`,
      [args],
    );
    return result;
  }

  // Ends the session and makes sure the program, its web processes and the
  // driver have exited.
  async quit() {
    const program = this.pid ? statOf(this.pid) : null;
    const started = this.driver ? descendants(this.driver.pid) : [];
    if (program) started.push(program);
    if (this.session) {
      await this.session.delete().catch(() => {});
      this.session = null;
    }
    if (program) {
      await reap([program]);
      await waitFor(async () => !(await instancePid()), { timeout: 5000 }).catch(() => {});
    }
    this.pid = null;
    if (this.driver) {
      const driver = statOf(this.driver.pid);
      this.driver.kill();
      this.driver = null;
      if (driver) await reap([driver]);
    }
    await reap(started);
  }

  // Quits and starts again over the same directories.
  async restart(args = []) {
    await this.quit();
    return this.launch(args);
  }

  // Quits and removes the private directories.
  async stop() {
    await this.quit();
    // The web process may still be writing its caches for a moment.
    if (!process.env.QUENFOLD_E2E_KEEP) {
      try {
        rmSync(this.dirs.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch (error) {
        // A web process still writing its caches; the directory is temporary.
        console.error(`could not remove ${this.dirs.home}: ${error.message}`);
      }
    }
  }

  // Runs the executable directly (a second launch) with the same
  // environment; resolves to { code, stdout, stderr }.
  launchAgain(args = [], { timeout = 10000 } = {}) {
    return new Promise((done) => {
      const child = spawn(this.program, args, { env: this.env, stdio: ["ignore", "pipe", "pipe"] });
      let stdout = "";
      let stderr = "";
      child.stdout.on("data", (c) => (stdout += c));
      child.stderr.on("data", (c) => (stderr += c));
      const timer = setTimeout(() => child.kill("SIGKILL"), timeout);
      child.on("exit", (code, signal) => {
        clearTimeout(timer);
        done({ code, signal, stdout, stderr });
      });
    });
  }

  appDataPath(...parts) {
    return join(this.dirs.appData, ...parts);
  }
  readAppDataFile(...parts) {
    return readFileSync(this.appDataPath(...parts));
  }
  appDataFileExists(...parts) {
    return existsSync(this.appDataPath(...parts));
  }
  // URLs the program opened with the system's default handlers.
  openedUrls() {
    return existsSync(this.dirs.opened)
      ? readFileSync(this.dirs.opened, "utf8").split("\n").filter(Boolean)
      : [];
  }
}

// Starts the program with fresh private directories:
//
//   const app = await startApp();                       // no arguments
//   const app = await startApp({ args: ["quenfold://plaid-link-exit"] });
//   after(() => app.stop());
//
// The user is signed in (see session.mjs) unless `dirs` says otherwise, so the
// main window stays on the client's shell; pass `dirs: makeDirs()` to start
// signed out, which sends the window to the sign-in page. `program` runs
// another executable than the build directory's (an installed copy).
export async function startApp({
  args = [],
  env = {},
  dirs = signIn(makeDirs()),
  program = binary,
} = {}) {
  const app = new App(dirs, environmentFor(dirs, env), program);
  try {
    return await app.launch(args);
  } catch (error) {
    await app.stop();
    throw new Error(`${error.message}\n--- WebKitWebDriver log ---\n${app.driverLog ?? ""}`);
  }
}
