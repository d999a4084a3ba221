// Debian's chromium as the test user's default browser, headless, and a
// small client of its DevTools protocol to drive the pages it opens.
//
//   const browser = useChromiumAsBrowser(dirs);   // before the program starts
//   ... the program opens a URL with shellOpen ...
//   const tab = await browser.tab();              // the page it opened
//   await tab.evaluate("document.title");
//   browser.stop();
//
// The protocol runs over a WebSocket: Node's own (tools/e2e.sh turns it on
// for Node 20).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "./app.mjs";

export const chromiumMissing = ["/usr/bin/chromium"].some((p) => existsSync(p))
  ? false
  : "chromium is not installed; run tools/deps.sh";

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--remote-debugging-port=0",
];

class DevToolsConnection {
  #socket;
  #next = 0;
  #pending = new Map();
  #listeners = new Set();

  static async open(url) {
    const connection = new DevToolsConnection();
    connection.#socket = new WebSocket(url);
    await new Promise((resolve, reject) => {
      connection.#socket.addEventListener("open", resolve, { once: true });
      connection.#socket.addEventListener("error", () => reject(new Error(`cannot reach ${url}`)), {
        once: true,
      });
    });
    connection.#socket.addEventListener("message", (event) => connection.#receive(event.data));
    return connection;
  }

  #receive(text) {
    const message = JSON.parse(text);
    if (message.id !== undefined) {
      const pending = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      if (message.error) pending?.reject(new Error(`${pending.method}: ${message.error.message}`));
      else pending?.resolve(message.result);
      return;
    }
    for (const listener of this.#listeners) listener(message);
  }

  send(method, params = {}) {
    const id = ++this.#next;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, method });
      this.#socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // `listener({ method, params })` for every event.
  onEvent(listener) {
    this.#listeners.add(listener);
  }

  close() {
    this.#socket.close();
  }
}

// One tab of the browser.
class Tab {
  constructor(connection) {
    this.connection = connection;
    // URLs of other schemes the page asked to go to (external protocols the
    // browser hands to the desktop), in order.
    this.externalNavigations = [];
    connection.onEvent(({ method, params }) => {
      if (method === "Page.frameRequestedNavigation" && !/^(https?|about|data):/.test(params.url)) {
        this.externalNavigations.push(params.url);
      }
    });
  }

  // The value of `expression` in the frame whose URL passes `frameUrl`
  // (the top frame by default); null when no such frame exists yet.
  async evaluate(expression, { frameUrl } = {}) {
    let contextId;
    if (frameUrl) {
      const { frameTree } = await this.connection.send("Page.getFrameTree");
      const frames = [];
      const walk = (node) => {
        frames.push(node.frame);
        for (const child of node.childFrames ?? []) walk(child);
      };
      walk(frameTree);
      const frame = frames.find((f) => frameUrl(f.url));
      if (!frame) return null;
      ({ executionContextId: contextId } = await this.connection.send("Page.createIsolatedWorld", {
        frameId: frame.id,
        worldName: "e2e",
      }));
    }
    const { result, exceptionDetails } = await this.connection.send("Runtime.evaluate", {
      expression,
      contextId,
      returnByValue: true,
      awaitPromise: true,
    });
    if (exceptionDetails)
      throw new Error(exceptionDetails.exception?.description ?? "evaluation failed");
    return result.value;
  }

  // Clicks the first button whose text is `text`, once there is one.
  async clickButton(text, { frameUrl, timeout = 30000 } = {}) {
    const click = `(() => {
      const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)});
      if (!b) return false;
      b.click();
      return true;
    })()`;
    await waitFor(() => this.evaluate(click, { frameUrl }).catch(() => false), {
      timeout,
      message: `a button "${text}" in the browser`,
    });
  }
}

// Writes a desktop entry that opens http(s) URLs in headless chromium and
// makes it the default for them in `dirs` (the test's XDG directories).
export function useChromiumAsBrowser(dirs) {
  const profile = join(dirs.home, "chromium-profile");
  const pidFile = join(dirs.home, "chromium.pid");
  const log = join(dirs.home, "chromium.log");
  mkdirSync(profile, { recursive: true });
  const wrapper = join(dirs.home, "open-in-chromium.sh");
  writeFileSync(
    wrapper,
    `#!/bin/sh\necho $$ > "${pidFile}"\nexec chromium ${FLAGS.join(" ")} --user-data-dir="${profile}" "$@" >>"${log}" 2>&1\n`,
    { mode: 0o755 },
  );
  writeFileSync(
    join(dirs.dataHome, "applications", "e2e-chromium.desktop"),
    `[Desktop Entry]\nType=Application\nName=Headless Chromium\nExec=${wrapper} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
  );
  writeFileSync(
    join(dirs.configHome, "mimeapps.list"),
    "[Default Applications]\n" +
      "x-scheme-handler/http=e2e-chromium.desktop\n" +
      "x-scheme-handler/https=e2e-chromium.desktop\n" +
      "x-scheme-handler/mailto=url-recorder.desktop\n" +
      "x-scheme-handler/tel=url-recorder.desktop\n",
  );

  let connection = null;
  return {
    log: () => (existsSync(log) ? readFileSync(log, "utf8") : ""),
    // The first tab, once the browser has been started and shows a page.
    async tab({ timeout = 60000 } = {}) {
      const portFile = join(profile, "DevToolsActivePort");
      const port = await waitFor(
        () => existsSync(portFile) && readFileSync(portFile, "utf8").split("\n")[0],
        { timeout, message: "chromium to start" },
      );
      const page = await waitFor(
        async () => {
          const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
          return targets.find((t) => t.type === "page");
        },
        { message: "chromium's tab" },
      );
      connection = await DevToolsConnection.open(page.webSocketDebuggerUrl);
      const tab = new Tab(connection);
      await connection.send("Page.enable");
      await connection.send("Runtime.enable");
      return tab;
    },
    stop() {
      connection?.close();
      if (!existsSync(pidFile)) return;
      const pid = Number(readFileSync(pidFile, "utf8"));
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // Already gone.
      }
    },
  };
}
