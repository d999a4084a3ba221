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
  // The boot's deep-link receiver takes the launch link (billing moves the
  // window); every later request answers null.
  const app = await start(["quenfold://plaid-link-billing"]);
  await waitFor(
    async () => (await app.session.execute("return location.pathname")) === "/billing",
    {
      message: "the launch link to reach the receiver",
    },
  );
  // The billing page asks the proxy at once, and this run has no session for
  // it, so the window may move on to the sign-in page: ask from a new page.
  await app.session.navigate("quenfold-app://localhost/index.html");
  await app.waitForPage();
  assert.deepEqual(await app.call("h.getCurrentDeepLinkUrls()"), { ok: true, value: null });

  await app.call("h.onOpenUrl((urls) => (window.opened ??= []).push(urls)).then(() => true)");
  // An exit: the receiver leaves the window where it is.
  const url = "quenfold://plaid-link-exit?from=second-launch";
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

test("a start by a success link stores the connection once the database is ready", async () => {
  const result = {
    external_id: "item_launch",
    institution_name: "Crédit Été <b>Bank</b>",
    accounts: [
      {
        plaid_account_id: "acc-launch-1",
        name: "Checking",
        account_type: "depository",
        subtype: "checking",
        mask: "0001",
        current_balance: 42.5,
        available_balance: 40,
      },
    ],
  };
  const data = Buffer.from(JSON.stringify(result)).toString("base64url");
  const app = await start([`quenfold://plaid-link-success?data=${data}`]);
  const path = () => app.session.execute("return location.pathname");
  await waitFor(async () => (await path()) === "/accounts", { message: "/accounts" });
  const card = await waitFor(() =>
    app.session.execute(
      "return document.querySelector('[data-disconnect]')?.dataset.institutionName",
    ),
  );
  assert.equal(card, "Crédit Été <b>Bank</b>");
  assert.equal(
    await app.session.execute("return document.querySelectorAll('#main-content b').length"),
    0,
  );
  const rows = await app.call(
    "h.SqlDatabase.load('sqlite:quenfold.db').then((db) => db.select('SELECT plaid_account_id, current_balance FROM accounts'))",
  );
  assert.deepEqual(rows, {
    ok: true,
    value: [{ plaid_account_id: "acc-launch-1", current_balance: 42.5 }],
  });

  // Later links reach the running program: a malformed success leads back
  // to the banks page, an exit changes nothing, billing moves the window.
  // Billing comes last: its page asks the proxy, which knows no session of
  // this run and so may send the window on to the sign-in page.
  for (const [url, expected] of [
    ["quenfold://plaid-link-success?data=%%%", ["/banks/link"]],
    ["quenfold://plaid-link-exit", ["/banks/link"]],
    ["quenfold://plaid-link-billing", ["/billing", "/auth.html"]],
  ]) {
    const launch = await app.launchAgain([url]);
    assert.equal(launch.code, 0, launch.stderr);
    await waitFor(async () => expected.includes(await path()), {
      message: `${url} -> ${expected[0]}`,
    });
  }
  await app.stop();
});
