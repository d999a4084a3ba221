import { test, beforeEach, afterEach, after } from "node:test";
import assert from "node:assert/strict";
import { emptyDatabase, dbExec } from "../models/database.mjs";
import { installDom, uninstallDom } from "../support/dom.mjs";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { setNavigator } from "../../public/js/navigation.js";
import { handleUrl, initDesktopPlaidLink } from "../../public/js/desktop_plaid_link.js";
import { deepLinkUrl, encodeBase64Url } from "../../public/js/plaid_link_result.js";

let navigations;
let logs;
const originals = { warn: console.warn, error: console.error, info: console.info };

beforeEach(async () => {
  await emptyDatabase();
  installDom({ url: "http://app.test/", html: '<main id="main-content"></main>' });
  navigations = [];
  setNavigator((path) => navigations.push(path));
  logs = [];
  for (const level of Object.keys(originals)) {
    console[level] = (...parts) => logs.push([level, parts.join(" ")]);
  }
});
afterEach(() => {
  hostDouble.dropListeners();
  hostDouble.launchDeepLink = null;
  Object.assign(console, originals);
  uninstallDom();
});
after(() => setNavigator(null));

const result = {
  external_id: "ext-1",
  institution_name: "Banque Crédit Été ☀",
  accounts: [
    {
      plaid_account_id: "acc-1",
      name: "Compte Chèque",
      account_type: "depository",
      subtype: "checking",
      mask: "0001",
      current_balance: 12.5,
      available_balance: 12.5,
    },
  ],
};
const successUrl = (data) => `quenfold://plaid-link-success?data=${data}`;
const institutions = async () =>
  (await dbExec("SELECT institution_name FROM plaid_items")).map((r) => r.institution_name);

test("a success link stores the connection, non-ASCII text intact, then shows the accounts", async () => {
  const url = deepLinkUrl("plaid-link-success", result);
  assert.match(url, /^quenfold:\/\/plaid-link-success\?data=[A-Za-z0-9_-]+$/);
  await handleUrl(url);
  assert.deepEqual(await institutions(), ["Banque Crédit Été ☀"]);
  const [account] = await dbExec("SELECT name FROM accounts");
  assert.equal(account.name, "Compte Chèque");
  assert.deepEqual(navigations, ["/accounts"]);
});

test("the action may stand in the host or in the path", async () => {
  const data = encodeBase64Url(JSON.stringify(result));
  for (const url of [
    `quenfold:///plaid-link-success?data=${data}`,
    `quenfold:plaid-link-success?data=${data}`,
  ]) {
    await handleUrl(url);
  }
  assert.deepEqual(navigations, ["/accounts", "/accounts"]);
  await handleUrl("quenfold:///plaid-link-billing");
  assert.deepEqual(navigations.at(-1), "/billing");
});

test("exit changes nothing; billing goes to the billing page", async () => {
  window.history.replaceState(null, "", "/budgets");
  await handleUrl("quenfold://plaid-link-exit");
  assert.deepEqual(navigations, []);
  await handleUrl("quenfold://plaid-link-billing");
  assert.deepEqual(navigations, ["/billing"]);
  assert.deepEqual(logs, []);
});

test("links that are not ours, or not links, are dropped with the right log line", async () => {
  const long = "x".repeat(100_000);
  const cases = [
    ["https://example.com/plaid-link-success?data=e30", null],
    ["mailto:someone@example.com", null],
    ["not a url", "ignoring unparseable URL:"],
    [`::${long}`, "ignoring unparseable URL:"],
    ["quenfold://plaid-link-launch-rockets", "unknown deep link action:"],
    [`quenfold://${long}`, "unknown deep link action:"],
    ["quenfold://plaid-link-success", "plaid-link-success with no data param"],
    ["quenfold://plaid-link-success?other=1", "plaid-link-success with no data param"],
  ];
  for (const [url, logged] of cases) {
    logs = [];
    await handleUrl(url);
    assert.equal(logs.length, logged ? 1 : 0, url.slice(0, 60));
    if (logged) {
      assert.ok(logs[0][1].startsWith(`[desktop_plaid_link] ${logged}`), logs[0][1].slice(0, 80));
      assert.ok(logs[0][1].length < 400, "a long link is shortened in the log");
    }
  }
  assert.deepEqual(navigations, []);
  assert.deepEqual(await institutions(), []);
});

test("a payload that cannot be decoded or stored leads back to /banks/link", async () => {
  const cases = [
    "!!!not-base64!!!",
    "A", // a length no base64 text has
    encodeBase64Url("{not json"),
    "_-8", // bytes that are not UTF-8
    encodeBase64Url("[1,2,3]"),
    encodeBase64Url(JSON.stringify({ external_id: "ext-9", accounts: { length: 1 } })),
    encodeBase64Url(JSON.stringify({ institution_name: "No Id", accounts: [] })),
  ];
  for (const data of cases) {
    logs = [];
    await handleUrl(successUrl(data));
    assert.equal(logs.length, 1, data);
    assert.match(logs[0][1], /^\[desktop_plaid_link\] failed to store connection:/);
  }
  assert.deepEqual(
    navigations,
    cases.map(() => "/banks/link"),
  );
  assert.deepEqual(await institutions(), []);
});

test("an institution name holding markup is stored as text", async () => {
  const name = '<img src=x onerror="alert(1)">';
  await handleUrl(deepLinkUrl("plaid-link-success", { ...result, institution_name: name }));
  assert.deepEqual(await institutions(), [name]);
  assert.equal(document.querySelector("img"), null);
});

test("during boot, before the shell, the path is set for the router instead of dispatched", async () => {
  document.body.innerHTML = "";
  await handleUrl(deepLinkUrl("plaid-link-success", result));
  assert.deepEqual(navigations, []);
  assert.equal(window.location.pathname, "/accounts");
});

test("the receiver handles the launch link first, then every later link as it comes", async () => {
  hostDouble.launchDeepLink = deepLinkUrl("plaid-link-success", result);
  await initDesktopPlaidLink();
  assert.deepEqual(await institutions(), ["Banque Crédit Été ☀"]);
  assert.deepEqual(navigations, ["/accounts"]);

  const second = { ...result, external_id: "ext-2", institution_name: "Second" };
  const third = { ...result, external_id: "ext-3", institution_name: "Third" };
  hostDouble.deliverOpenUrl([
    deepLinkUrl("plaid-link-success", { ...second, accounts: [] }),
    "quenfold://plaid-link-billing",
  ]);
  hostDouble.deliverOpenUrl([deepLinkUrl("plaid-link-success", { ...third, accounts: [] })]);
  for (let i = 0; i < 200 && navigations.length < 4; i++) {
    await new Promise((r) => setTimeout(r, 5));
  }
  assert.deepEqual((await institutions()).sort(), ["Banque Crédit Été ☀", "Second", "Third"]);
  assert.deepEqual([...navigations].sort(), ["/accounts", "/accounts", "/accounts", "/billing"]);
});

test("a failing launch-link request is logged and the receiver still listens", async () => {
  hostDouble.failNext("getCurrentDeepLinkUrls", "bridge gone");
  await initDesktopPlaidLink();
  assert.equal(logs.length, 1);
  assert.match(logs[0][1], /^\[desktop_plaid_link\] .*bridge gone/);
  hostDouble.deliverOpenUrl(["quenfold://plaid-link-billing"]);
  assert.deepEqual(navigations, ["/billing"]);
});
