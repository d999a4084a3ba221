import assert from "node:assert/strict";
import { after, test } from "node:test";

import { startApp, waitFor } from "./support/app.mjs";

const apps = [];
after(() => Promise.all(apps.map((a) => a.stop())));
async function start(args) {
  const app = await startApp({ args });
  apps.push(app);
  return app;
}

test("a start by a deep link hands it out once, then a second launch reaches onOpenUrl", async () => {
  const app = await start(["quenfold://plaid-link-exit"]);
  const first = await app.call("h.getCurrentDeepLinkUrls()");
  const second = await app.call("h.getCurrentDeepLinkUrls()");
  assert.deepEqual(first, { ok: true, value: ["quenfold://plaid-link-exit"] });
  assert.deepEqual(second, { ok: true, value: null });

  await app.session.navigate("quenfold-app://localhost/index.html");
  await app.waitForPage();
  assert.deepEqual(await app.call("h.getCurrentDeepLinkUrls()"), { ok: true, value: null });

  await app.call("h.onOpenUrl((urls) => (window.opened ??= []).push(urls)).then(() => true)");
  const url = "quenfold://plaid-link-success?data=eyJhIjoxfQ";
  const launch = await app.launchAgain([url]);
  assert.equal(launch.code, 0, launch.stderr);
  const opened = await waitFor(() => app.session.execute("return window.opened"));
  assert.deepEqual(opened, [[url]]);
  assert.equal((await app.session.windowHandles()).length, 1);

  // Command lines that are not exactly one quenfold URL change nothing.
  for (const args of [
    ["quenfold://plaid-link-exit", "quenfold://plaid-link-billing"],
    ["https://example.com"],
    [],
    // D-Bus activation while running: hand over quietly like any second launch.
    ["--gapplication-service"],
  ]) {
    const other = await app.launchAgain(args);
    assert.equal(other.code, 0, other.stderr);
    assert.equal(other.stderr, "");
  }
  // Deliveries keep their order: once a later valid link has arrived, none
  // of the refused command lines slipped in before it.
  const probe = "quenfold://plaid-link-exit";
  assert.equal((await app.launchAgain([probe])).code, 0);
  const after = await waitFor(async () => {
    const all = await app.session.execute("return window.opened");
    return all.length === 2 && all;
  });
  assert.deepEqual(after, [[url], [probe]]);
  assert.deepEqual(await app.call("h.getCurrentDeepLinkUrls()"), { ok: true, value: null });
  await app.stop();
});

for (const args of [
  ["quenfold://plaid-link-exit", "extra"],
  ["https://example.com/x"],
  ["quenfold"],
]) {
  test(`a start with ${JSON.stringify(args)} records no deep link`, async () => {
    const app = await start(args);
    assert.deepEqual(await app.call("h.getCurrentDeepLinkUrls()"), { ok: true, value: null });
    await app.stop();
  });
}
