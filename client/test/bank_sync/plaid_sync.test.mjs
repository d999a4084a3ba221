// The "plaid-sync" behaviour on the accounts page against scripted proxy
// results: what it asks the proxy, what it writes, and how runs end.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, settle } from "../pages/app.mjs";
import { emptyDatabase, insert, insertTransaction, dbExec, row } from "../models/database.mjs";

const { default: PlaidSync } = await import("../../public/js/controllers/plaid_sync_controller.js");

let app;
let proxy;
let loads;
let alerts;

// A proxy client whose answers come from `answer(capability, payload)`: a
// result, or an Error to throw. Each call records the sync button's text.
function scriptProxy(answer, { confirm = [true] } = {}) {
  const calls = [];
  const confirmations = [];
  const client = {
    async quote() {
      return { raw_cost_cents: 0.5, markup_cents: 1, total_charged_cents: 1.5 };
    },
    async invoke(capability, payload) {
      const button = document.querySelector("[data-controller=plaid-sync] button");
      calls.push({ capability, payload: structuredClone(payload), button: text(button) });
      const status = document.getElementById("sync-from-date-status");
      if (status && !status.hidden) calls.at(-1).status = status.textContent;
      const result = await answer(capability, payload, calls);
      if (result instanceof Error) throw result;
      return result;
    },
  };
  PlaidSync.services = async () => ({
    createClient: () => client,
    confirmCapability: async (c, capability) => {
      confirmations.push(capability);
      return confirm.length ? confirm.shift() : true;
    },
  });
  return {
    calls,
    confirmations,
    of: (capability) => calls.filter((c) => c.capability === capability),
  };
}

function proxyError(status, message, code = null) {
  return Object.assign(new Error(message), { status, code });
}

beforeEach(async () => {
  await emptyDatabase();
  loads = [];
  alerts = [];
  PlaidSync.loadAfresh = (path) => loads.push(path);
});
afterEach(() => {
  app?.close();
  app = null;
});

async function linkedBank(externalId, { name = "Larkspur", accounts = ["acc_chk"] } = {}) {
  const item = await insert("plaid_items", {
    user_id: 1,
    access_token: "proxy",
    item_id: externalId,
    institution_name: name,
    proxy_external_id: externalId,
  });
  for (const plaidAccountId of accounts) {
    await insert("accounts", {
      plaid_item_id: item,
      plaid_account_id: plaidAccountId,
      name: plaidAccountId,
      account_type: "depository",
      subtype: "checking",
    });
  }
  return item;
}

function bankTx(id, over = {}) {
  return {
    plaid_transaction_id: id,
    plaid_account_id: "acc_chk",
    amount: 12.5,
    date: "2024-03-10",
    name: `NAME ${id}`,
    merchant_name: "Blue Fern Cafe",
    pending: false,
    category: ["Food and Drink", "Restaurants"],
    ...over,
  };
}

async function openAccounts() {
  app = await openApp("/accounts");
  window.alert = (message) => alerts.push(message);
  return app.until(() => document.querySelector("[data-controller=plaid-sync]"));
}

async function click(label) {
  const button = [...document.querySelectorAll("button")].find((b) => text(b) === label);
  assert.ok(button, `no button ${label}`);
  button.click();
  return button;
}

async function runSync(label = "Sync All") {
  const before = loads.length + alerts.length;
  const button = await click(label);
  await app.until(() => loads.length + alerts.length > before, "the end of the run");
  await settle();
  return button;
}

const bankRows = () =>
  dbExec(
    `SELECT plaid_transaction_id AS id, account_id, amount, date, name, merchant_name, pending,
       plaid_category, budget_category_id, is_income, notes, original_date, deleted_at
     FROM transactions ORDER BY id`,
  );

test("a sync pages by cursor, writes each page and keeps the stored cursor on an empty one", async () => {
  await linkedBank("item_a");
  proxy = scriptProxy((capability, payload, calls) => {
    if (capability === "get_accounts") {
      return {
        accounts: [
          { plaid_account_id: "acc_chk", current_balance: 120.5, available_balance: 100 },
          { plaid_account_id: "acc_elsewhere", current_balance: 1, available_balance: 1 },
        ],
      };
    }
    const page = calls.filter((c) => c.capability === "sync_transactions").length;
    if (page === 1) {
      return {
        added: [bankTx("t1"), bankTx("t2", { plaid_account_id: "acc_elsewhere" })],
        next_cursor: "c1",
        has_more: true,
      };
    }
    if (page === 2) {
      return { added: [bankTx("t3", { merchant_name: "", category: [] })], next_cursor: "" };
    }
    return { added: [], modified: [], removed: [], next_cursor: "c9", has_more: false };
  });
  await openAccounts();
  const button = await runSync();

  assert.deepEqual(
    proxy.calls.map((c) => [c.capability, c.payload, c.button]),
    [
      ["sync_transactions", { external_id: "item_a" }, "Syncing…"],
      ["get_accounts", { external_id: "item_a" }, "Syncing…"],
      ["sync_transactions", { external_id: "item_a", cursor: "c1" }, "Syncing (more pages)…"],
      ["get_accounts", { external_id: "item_a" }, "Syncing (more pages)…"],
    ],
  );
  assert.deepEqual(proxy.confirmations, ["sync_transactions"]);
  assert.deepEqual(loads, ["/accounts"]);
  assert.equal(button.disabled, true, "the button stays taken until the page loads again");
  assert.match(
    text(document.querySelector("[data-plaid-sync-target=progress]")),
    /Larkspur: 2 pages, 2 transactions/,
  );

  const rows = await bankRows();
  assert.deepEqual(
    rows.map((r) => [r.id, r.merchant_name, r.plaid_category, r.pending, r.is_income]),
    [
      ["t1", "Blue Fern Cafe", "Food and Drink, Restaurants", 0, 0],
      ["t3", null, "", 0, 0],
    ],
    "the transaction of an account not stored here is skipped",
  );
  const [item] = await dbExec("SELECT cursor FROM plaid_items");
  assert.equal(item.cursor, "c1", "an empty next_cursor leaves the stored one");
  const [account] = await dbExec("SELECT current_balance, available_balance FROM accounts");
  assert.deepEqual([account.current_balance, account.available_balance], [120.5, 100]);

  // The next run starts from the stored cursor.
  app.close();
  await openAccounts();
  await runSync();
  assert.deepEqual(proxy.of("sync_transactions").at(-1).payload, {
    external_id: "item_a",
    cursor: "c1",
  });
  assert.equal((await dbExec("SELECT cursor FROM plaid_items"))[0].cursor, "c9");
});

test("a delivery keeps what the user set, and a removed transaction stays hidden", async () => {
  const itemId = await linkedBank("item_a");
  const [{ id: accountId }] = await dbExec("SELECT id FROM accounts WHERE plaid_item_id = ?", [
    itemId,
  ]);
  const assigned = await insertTransaction({
    account_id: accountId,
    plaid_transaction_id: "t1",
    amount: 40,
    date: "2024-03-12",
    original_date: "2024-03-10",
    budget_category_id: 7,
    is_income: 1,
    notes: "mine",
  });
  await insertTransaction({ account_id: accountId, plaid_transaction_id: "t2", amount: 5 });
  const pages = [
    {
      // t3 arrives and is corrected within one page.
      added: [bankTx("t3", { amount: 1 })],
      modified: [bankTx("t1", { amount: 42.25 }), bankTx("t3", { amount: 2 })],
      removed: [{ plaid_transaction_id: "t2" }],
    },
    { added: [bankTx("t2", { amount: 6 })] },
  ];
  proxy = scriptProxy((capability) =>
    capability === "get_accounts" ? {} : { ...pages.shift(), next_cursor: "c", has_more: false },
  );
  await openAccounts();
  await runSync();
  app.close();
  await openAccounts();
  await runSync();

  const t1 = await row("transactions", assigned);
  assert.deepEqual(
    [t1.amount, t1.date, t1.original_date, t1.budget_category_id, t1.is_income, t1.notes],
    [42.25, "2024-03-10", "2024-03-10", 7, 1, "mine"],
  );
  const [t2] = await dbExec(
    "SELECT amount, deleted_at FROM transactions WHERE plaid_transaction_id = 't2'",
  );
  assert.equal(t2.amount, 6, "the later delivery is written");
  assert.ok(t2.deleted_at, "but the row stays deleted");
  const t3 = await dbExec("SELECT amount FROM transactions WHERE plaid_transaction_id = 't3'");
  assert.deepEqual(t3, [{ amount: 2 }]);
});

test("cancelling the cost dialog asks nothing of the bank and leaves the button", async () => {
  await linkedBank("item_a");
  proxy = scriptProxy(() => assert.fail("no call expected"), { confirm: [false] });
  await openAccounts();
  const button = await click("Sync All");
  await settle(20);
  assert.deepEqual(proxy.confirmations, ["sync_transactions"]);
  assert.deepEqual([proxy.calls, loads, alerts], [[], [], []]);
  assert.deepEqual([text(button), button.disabled], ["Sync All", false]);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM transactions"))[0].n, 0);
});

test("a failing page ends the run and keeps the pages written before it", async () => {
  const cases = [
    [proxyError(402, "Insufficient balance", "insufficient_balance"), { load: "/billing" }],
    [proxyError(402, "Payment required", "other"), { load: "/billing" }],
    [proxyError(500, "bank is down"), { alert: "Sync failed: bank is down" }],
    [new Error("Failed to fetch"), { alert: "Sync failed: Failed to fetch" }],
  ];
  for (const [error, outcome] of cases) {
    await emptyDatabase();
    loads = [];
    alerts = [];
    await linkedBank("item_a");
    proxy = scriptProxy((capability, payload) => {
      if (capability === "get_accounts") return {};
      if (payload.cursor === "c1") return error;
      return { added: [bankTx("t1")], next_cursor: "c1", has_more: true };
    });
    await openAccounts();
    const button = await runSync();
    const what = error.message;
    assert.deepEqual(loads, outcome.load ? [outcome.load] : [], what);
    assert.deepEqual(alerts, outcome.alert ? [outcome.alert] : [], what);
    if (outcome.alert) assert.deepEqual([text(button), button.disabled], ["Sync All", false]);
    assert.deepEqual(
      (await bankRows()).map((r) => r.id),
      ["t1"],
      what,
    );
    assert.equal((await dbExec("SELECT cursor FROM plaid_items"))[0].cursor, "c1", what);
    app.close();
    app = null;
  }
});

test("a page of the wrong shape fails the run whole with the reason", async () => {
  const good = bankTx("t_good");
  const cases = [
    [
      { added: [good, bankTx("t", { amount: "12.50" })] },
      /transaction t: amount is a text, not a number/,
    ],
    [{ added: [good, bankTx("t", { date: 20240310 })] }, /transaction t: date is not a date/],
    [
      { added: [good, bankTx("t", { plaid_account_id: undefined })] },
      /plaid_account_id is missing/,
    ],
    [
      { added: [good, bankTx("t", { category: [1, 2] })] },
      /category holds something other than texts/,
    ],
    [{ added: [good], modified: { t: 1 } }, /modified is an object, not a list/],
    [{ added: [good], removed: [{}] }, /removed: an entry has no plaid_transaction_id/],
    [{ added: [good], has_more: true, next_cursor: "" }, /has_more without a next_cursor/],
  ];
  for (const [page, reason] of cases) {
    await emptyDatabase();
    alerts = [];
    await linkedBank("item_a");
    proxy = scriptProxy((capability) =>
      capability === "get_accounts" ? {} : { next_cursor: "c1", ...page },
    );
    await openAccounts();
    await runSync();
    assert.equal(alerts.length, 1, String(reason));
    assert.match(alerts[0], /^Sync failed: /);
    assert.match(alerts[0], reason);
    assert.equal((await dbExec("SELECT COUNT(*) AS n FROM transactions"))[0].n, 0, String(reason));
    assert.equal((await dbExec("SELECT cursor FROM plaid_items"))[0].cursor, null);
    app.close();
    app = null;
  }
});

test("a sync from a date pages by offset over each bank, then drops duplicates", async () => {
  await linkedBank("item_a", { name: "Larkspur", accounts: ["acc_a"] });
  await linkedBank("item_b", { name: "Meridian", accounts: ["acc_b"] });
  const history = (account) =>
    Array.from({ length: 250 }, (_, i) =>
      bankTx(`${account}_${i}`, { plaid_account_id: account, amount: i + 1 }),
    );
  const banks = { item_a: history("acc_a"), item_b: history("acc_b") };
  // The bank lists one purchase twice: pending first, then posted.
  const purchase = { plaid_account_id: "acc_b", amount: 3.5, name: "BLUE FERN CAFE" };
  banks.item_b[3] = bankTx("pending_x", { ...purchase, pending: true });
  banks.item_b[4] = bankTx("posted_x", purchase);
  proxy = scriptProxy((capability, { external_id: id, offset }) => ({
    transactions: banks[id].slice(offset, offset + 100),
    total_transactions: 250,
    has_more: offset + 100 < 250,
    next_offset: Math.min(offset + 100, 250),
  }));
  await openAccounts();
  await click("Sync from Date");
  const input = await app.until(() => document.getElementById("sync-from-date-input"));
  const yearAgo = new Date();
  yearAgo.setUTCFullYear(yearAgo.getUTCFullYear() - 1);
  assert.equal(input.value, yearAgo.toISOString().slice(0, 10));
  input.value = "2024-01-01";
  document.getElementById("sync-from-date-submit").click();
  await app.until(() => loads.length, "the reload");

  const today = new Date().toISOString().slice(0, 10);
  assert.deepEqual(proxy.confirmations, ["get_transactions"]);
  assert.deepEqual(
    proxy.calls.map((c) => [c.payload.external_id, c.payload.offset, c.status]),
    [
      ["item_a", 0, "Fetching…"],
      ["item_a", 100, "Fetching… (100 of 250)"],
      ["item_a", 200, "Fetching… (200 of 250)"],
      ["item_b", 0, "Fetching… (200 of 250)"],
      ["item_b", 100, "Fetching… (100 of 250)"],
      ["item_b", 200, "Fetching… (200 of 250)"],
    ],
  );
  for (const c of proxy.calls) {
    assert.deepEqual(Object.keys(c.payload), ["external_id", "start_date", "end_date", "offset"]);
    assert.deepEqual([c.payload.start_date, c.payload.end_date], ["2024-01-01", today]);
  }
  assert.deepEqual(loads, ["/accounts"]);
  assert.equal(document.getElementById("modal").children.length, 0, "the dialog is closed");
  const ids = (await bankRows()).map((r) => r.id);
  assert.equal(ids.length, 499);
  assert.ok(ids.includes("pending_x") && !ids.includes("posted_x"), "the earlier row stays");
  assert.equal(
    (await dbExec("SELECT COUNT(*) AS n FROM plaid_items WHERE cursor IS NOT NULL"))[0].n,
    0,
  );
});

test("a sync from a date that fails shows the error in the dialog or goes to billing", async () => {
  const cases = [
    [proxyError(500, "bank is down"), "Error: bank is down", []],
    [proxyError(402, "Insufficient balance", "insufficient_balance"), null, ["/billing"]],
  ];
  for (const [error, status, expectedLoads] of cases) {
    await emptyDatabase();
    loads = [];
    await linkedBank("item_a");
    proxy = scriptProxy((capability, { offset }) =>
      offset === 0
        ? { transactions: [bankTx("t1")], total_transactions: 2, has_more: true, next_offset: 1 }
        : error,
    );
    await openAccounts();
    await click("Sync from Date");
    const submit = await app.until(() => document.getElementById("sync-from-date-submit"));
    submit.click();
    const statusLine = document.getElementById("sync-from-date-status");
    if (status) {
      await app.until(() => text(statusLine).startsWith("Error"), "the error");
      assert.equal(text(statusLine), status);
      assert.equal(submit.disabled, false);
    } else {
      await app.until(() => loads.length, "the reload");
    }
    assert.deepEqual(loads, expectedLoads);
    assert.deepEqual(
      (await bankRows()).map((r) => r.id),
      ["t1"],
      "the first page stays",
    );
    app.close();
    app = null;
  }
});
