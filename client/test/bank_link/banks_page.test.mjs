// "/banks/link": opening the link window and handling the one result it sends.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, hostDouble } from "../pages/app.mjs";
import { emptyDatabase, dbExec } from "../models/database.mjs";
import { emit } from "../support/host-bindings-double.mjs";

let app;
beforeEach(async () => {
  await emptyDatabase();
  hostDouble.dropListeners();
  hostDouble.windows = [];
  hostDouble.emitted = [];
});
afterEach(() => {
  app?.close();
  app = null;
});

const status = () => document.getElementById("plaid-status");
const path = () => window.location.pathname;
const result = (type, extra = {}) => ({ type, ...extra });
const send = (payload) => emit("plaid-link-result", payload);

async function openBanks() {
  hostDouble.windows = [];
  app = await openApp("/banks/link");
  await app.until(() => hostDouble.windows.length === 1, "the link window");
  return hostDouble.windows[0];
}

test("the page opens the link window and stores a success, then shows the accounts", async () => {
  const linkWindow = await openBanks();
  assert.equal(linkWindow.label, "plaid-link");
  assert.deepEqual(linkWindow.options, {
    label: "plaid-link",
    url: "/plaid_link_window.html",
    title: "Connect a Bank",
    width: 500,
    height: 700,
  });
  assert.equal(text(document.getElementById("plaid-status-text")), "Opening bank connection…");

  await send(
    result("plaid-link-success", {
      external_id: "ext-1",
      institution_name: "<b>Larkspur</b>",
      accounts: [{ plaid_account_id: "a1", name: "Checking", current_balance: 12 }],
    }),
  );
  await app.until(() => path() === "/accounts", "the accounts page");
  await app.until(() => app.main().textContent.includes("<b>Larkspur</b>"), "the bank's card");
  assert.equal(app.main().querySelector("b"), null);
  assert.deepEqual(await dbExec("SELECT plaid_account_id FROM accounts"), [
    { plaid_account_id: "a1" },
  ]);

  // The subscription took its one result: a second one changes nothing.
  await send(result("plaid-link-billing"));
  assert.equal(path(), "/accounts");
});

test("an exit leaves for /accounts only while the banks page is still shown", async () => {
  await openBanks();
  await send(result("plaid-link-exit"));
  await app.until(() => app.main().textContent.includes("No banks connected yet"));
  assert.equal(path(), "/accounts");
  app.close();

  await openBanks();
  app.navigate("/terms");
  await send(result("plaid-link-exit"));
  assert.equal(path(), "/terms");
});

test("billing leaves for /billing; unknown kinds are ignored", async () => {
  await openBanks();
  await send(result("plaid-link-something"));
  assert.equal(path(), "/banks/link");
  await send(result("plaid-link-billing"));
  assert.equal(path(), "/banks/link", "the unknown kind used up the subscription");
  app.close();

  await openBanks();
  await send(result("plaid-link-billing"));
  await app.until(() => path() === "/billing");
  await app.until(() => document.querySelector("[data-controller=billing]"), "the billing page");
});

test("a window that cannot open shows the host's detail and drops the subscription", async () => {
  const linkWindow = await openBanks();
  linkWindow.handlers.get("error")({
    event: "error",
    payload: 'window.create: a window labelled "plaid-link" already exists',
  });
  assert.equal(
    text(status()),
    'Could not open bank connection window: window.create: a window labelled "plaid-link" already exists',
  );
  await send(result("plaid-link-exit"));
  assert.equal(path(), "/banks/link");
});

test("a refused subscription shows the same box", async () => {
  hostDouble.failNext("listen", "events:listen not granted");
  app = await openApp("/banks/link");
  await app.until(() => status()?.textContent.includes("Could not open"));
  assert.equal(
    text(status()),
    "Could not open bank connection window: listen: events:listen not granted",
  );
  assert.equal(hostDouble.windows.length, 0);
});

test("a success that cannot be stored shows the database's message and stays", async () => {
  await openBanks();
  await send(result("plaid-link-success", { external_id: "ext-1", accounts: "none" }));
  await app.until(() => status()?.textContent.includes("Error saving data"));
  assert.equal(text(status()), "Error saving data: link result's accounts is not a list");
  assert.equal(path(), "/banks/link");
});

test("a new opening replaces the subscription of an earlier one whose window was closed by hand", async () => {
  await openBanks();
  app.close();
  await openBanks();
  await send(
    result("plaid-link-success", { external_id: "ext-1", institution_name: "Once", accounts: [] }),
  );
  await app.until(() => app.main().textContent.includes("Once"));
  assert.deepEqual(await dbExec("SELECT institution_name FROM plaid_items"), [
    { institution_name: "Once" },
  ]);
});
