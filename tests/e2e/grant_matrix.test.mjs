// Who the real windows let call the host: one probe per kind of caller. Only
// top-level pages of the built-in client in the main and link windows have a
// route to the host, and the host names their window in its answers; frames
// of any origin and pages of the local asset server have none. (Which
// operation each window may call is crossed with the table in
// host/tests/bridge_grant_test.cc.)
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { sandboxMissing, startSandbox } from "../../client/test/proxy/support/sandbox.mjs";
import { BUILTIN_ORIGIN, LOCAL_SERVER, startApp, waitFor } from "./support/app.mjs";

// Run in the caller's own document: which route to the host it has, and
// what one granted and one refused call answer through it; and, from a
// frame, what the same calls answer through its parent's bridge.
const PROBE = `(async () => {
  const call = (host, op, args) =>
    host.invoke(op, args).then(() => "answered", (error) => error.message);
  const calls = async (host) => ({
    granted: await call(host, "app.info", {}),
    refused: await call(host, "window.set_title", { title: "x" }),
  });
  const result = { route: "none" };
  if (window.__quenfoldHost) Object.assign(result, { route: "own bridge" }, await calls(window.__quenfoldHost));
  else if (window.webkit?.messageHandlers?.quenfold) result.route = "message handler";
  if (window.parent !== window) {
    try {
      const host = window.parent.__quenfoldHost;
      result.parent = host ? (await calls(host)).refused : "no bridge";
    } catch {
      result.parent = "blocked";
    }
  }
  return result;
})()`;

const refusedIn = (window) =>
  `window.set_title: not allowed: window.set_title is not granted to the window "${window}"`;

let app;
let sandbox;
let main;
before(async () => {
  sandbox = sandboxMissing ? null : await startSandbox();
  app = await startApp();
  main = await app.session.windowHandle();
});
after(async () => {
  await app?.stop();
  await sandbox?.stop();
});

async function probe() {
  const r = await app.session.evaluate(PROBE);
  assert.equal(r.ok, true, r.error);
  return r.value;
}

// Adds a frame to the main window's page and moves the driver into it once
// its own document has loaded.
async function intoFrame(id, attributes) {
  await app.session.switchToWindow(main);
  await app.session.switchToFrame(null);
  await app.session.execute(
    `const frame = document.createElement("iframe");
     frame.id = arguments[0];
     for (const [name, value] of Object.entries(arguments[1])) frame.setAttribute(name, value);
     document.body.append(frame);`,
    [id, attributes],
  );
  await app.session.switchToFrame(await app.session.find(`#${id}`));
  await waitFor(
    () =>
      app.session.execute(
        'return document.readyState === "complete" && location.href !== "about:blank"',
      ),
    { message: `the frame ${id}` },
  );
}

test("the main window's built-in page calls the host as the main window", async () => {
  assert.deepEqual(await probe(), {
    route: "own bridge",
    granted: "answered",
    refused: refusedIn("main"),
  });
});

test("the link window's built-in page calls the host as the link window", async () => {
  const opened = await app.call(`new Promise((resolve) => {
    const w = new h.WebviewWindow("plaid-link", { url: "/auth.html" });
    w.once("created", () => resolve("created"));
    w.once("error", (e) => resolve(e.payload));
  })`);
  assert.deepEqual(opened, { ok: true, value: "created" });
  const handles = await waitFor(async () => {
    const all = await app.session.windowHandles();
    return all.length === 2 && all;
  });
  await app.session.switchToWindow(handles.find((h) => h !== main));
  await app.waitForPage();
  assert.deepEqual(await probe(), {
    route: "own bridge",
    granted: "answered",
    refused: refusedIn("plaid-link"),
  });
  await app.session.execute(
    "setTimeout(() => import('/js/host-bindings.js').then((h) => h.getCurrentWebviewWindow().close()), 100);",
  );
  await app.session.switchToWindow(main);
  await waitFor(async () => (await app.session.windowHandles()).length === 1);
});

test("a srcdoc frame has no route of its own and runs no script from its markup", async () => {
  // To the web view a srcdoc frame is its parent's page: a script in it
  // could act through the parent's bridge, as the main window. So none may
  // run: the page's content policy holds for the frame too.
  await intoFrame("srcdoc", {
    srcdoc:
      '<p>text</p><script>parent.__srcdocRan = true; parent.__quenfoldHost.invoke("window.set_title", { title: "x" });</script>' +
      '<img src="missing.png" onerror="parent.__srcdocRan = true">',
  });
  assert.deepEqual(await probe(), { route: "none", parent: refusedIn("main") });
  await app.session.switchToFrame(null);
  assert.equal(await app.session.execute("return window.__srcdocRan ?? null"), null);
});

test("a frame from the local asset server has no route to the host", async () => {
  await intoFrame("local", { src: `${LOCAL_SERVER}/index.html` });
  assert.deepEqual(await probe(), { route: "none", parent: "blocked" });
});

test(
  "a frame from the proxy's origin has no route to the host",
  { skip: sandboxMissing },
  async () => {
    await intoFrame("proxy", { src: `${sandbox.baseUrl}/health` });
    assert.deepEqual(await probe(), { route: "none", parent: "blocked" });
  },
);

test("a top-level page of the local asset server has no route to the host", async () => {
  await app.session.switchToFrame(null);
  await app.session.navigate(`${LOCAL_SERVER}/index.html`);
  await app.waitForPage();
  assert.equal(await app.session.url(), `${LOCAL_SERVER}/index.html`);
  assert.deepEqual(await probe(), { route: "none" });
  // And back in the built-in client, the window is the main window again.
  await app.session.navigate(`${BUILTIN_ORIGIN}/index.html`);
  await app.waitForPage();
  assert.equal((await probe()).refused, refusedIn("main"));
});
