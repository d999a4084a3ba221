import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp, waitFor } from "./support/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("the plaid-link window emits to the main window, is refused a duplicate label and closes itself", async () => {
  const { session } = app;
  const mainHandle = await session.windowHandle();
  // The main window subscribes and opens the secondary window, here on the
  // sign-in page: the link page would start its own flow against the proxy,
  // which knows no session of this run, and leave for the sign-in page.
  const opened = await app.call(`(async () => {
    window.received = [];
    await h.listen("plaid-link-result", (e) => window.received.push(e.payload));
    const w = new h.WebviewWindow("plaid-link", {
      url: "/auth.html", title: "Connect a Bank", width: 500, height: 700,
    });
    return new Promise((resolve) => {
      w.once("created", () => resolve("created"));
      w.once("error", (e) => resolve("error: " + e.payload));
    });
  })()`);
  assert.deepEqual(opened, { ok: true, value: "created" });

  const duplicate = await app.call(`new Promise((resolve) => {
    const w = new h.WebviewWindow("plaid-link", { url: "/auth.html" });
    w.once("error", (e) => resolve(e.payload));
  })`);
  assert.deepEqual(duplicate, {
    ok: true,
    value: 'window.create: a window labelled "plaid-link" already exists',
  });

  const handles = await waitFor(async () => {
    const all = await session.windowHandles();
    return all.length === 2 && all;
  });
  await session.switchToWindow(handles.find((h) => h !== mainHandle));
  await app.waitForPage();
  assert.equal(await session.url(), "quenfold-app://localhost/auth.html");
  const label = await app.call("h.getCurrentWebviewWindow().label");
  assert.deepEqual(label, { ok: true, value: "plaid-link" });
  const sent = await app.call(
    `h.emit("plaid-link-result", { type: "plaid-link-exit", note: "ünïcode" }).then(() => true)`,
  );
  assert.deepEqual(sent, { ok: true, value: true });
  // Close at once: the link page goes on with its own flow and may leave for
  // another page. Closing takes the page away, so the command may lose its
  // answer.
  await session
    .execute(`import("/js/host-bindings.js").then((h) => h.getCurrentWebviewWindow().close());`)
    .catch(() => {});
  await session.switchToWindow(mainHandle);

  await waitFor(async () => (await session.windowHandles()).length === 1, {
    message: "the plaid-link window to close",
  });
  const received = await waitFor(async () => {
    const r = await session.execute("return window.received");
    return r.length && r;
  });
  assert.deepEqual(received, [{ type: "plaid-link-exit", note: "ünïcode" }]);

  // With the window gone, the label is free again.
  const again = await app.call(`new Promise((resolve) => {
    const w = new h.WebviewWindow("plaid-link", { url: "/auth.html" });
    w.once("created", () => resolve("created"));
    w.once("error", (e) => resolve(e.payload));
  })`);
  assert.deepEqual(again, { ok: true, value: "created" });
});

test("emitTo reaches only the target window's listeners, and unlisten stops delivery", async () => {
  // The host hands events out in the order they were sent, so once a later
  // event has arrived, an earlier one that was going to arrive has too.
  const r = await app.call(`(async () => {
    const arrived = (list, value) => new Promise((resolve) => {
      const check = () => (list.includes(value) ? resolve() : setTimeout(check, 10));
      check();
    });
    const got = [];
    const stop = await h.listen("ping", (e) => got.push(e.payload));
    await h.emitTo("plaid-link", "ping", 1);
    await h.emitTo("main", "ping", 2);
    await arrived(got, 2);
    stop();
    const probe = [];
    await h.listen("ping", (e) => probe.push(e.payload));
    await h.emit("ping", 3);
    await arrived(probe, 3);
    return { got, probe };
  })()`);
  assert.deepEqual(r, { ok: true, value: { got: [2], probe: [3] } });
});
