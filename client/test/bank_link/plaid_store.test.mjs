import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { emptyDatabase, insert, dbExec } from "../models/database.mjs";
import { storePlaidConnection } from "../../public/js/plaid_store.js";

beforeEach(emptyDatabase);

const checking = {
  plaid_account_id: "acc-chk",
  name: "Everyday Checking",
  official_name: "Larkspur Everyday Checking",
  account_type: "depository",
  subtype: "checking",
  current_balance: 1520.25,
  available_balance: 1490.25,
  mask: "0001",
};
const card = {
  plaid_account_id: "acc-card",
  name: "Rewards Card",
  official_name: null,
  account_type: "credit",
  subtype: "credit card",
  current_balance: 310.5,
  available_balance: null,
  mask: "3333",
};

const items = () => dbExec("SELECT * FROM plaid_items ORDER BY id");
const accounts = () => dbExec("SELECT * FROM accounts ORDER BY id");

test("a first link creates the institution and its accounts as received", async () => {
  const item = await storePlaidConnection({
    external_id: "ext-1",
    institution_name: "Larkspur Community Bank",
    accounts: [checking, card],
  });

  const [row] = await items();
  assert.equal(item.id, row.id);
  assert.equal(row.institution_name, "Larkspur Community Bank");
  assert.equal(row.proxy_external_id, "ext-1");
  assert.equal(row.item_id, "ext-1");
  assert.equal(row.access_token, "proxy");
  assert.equal(row.user_id, 1);
  const stored = await accounts();
  assert.deepEqual(
    stored.map((a) => ({
      plaid_item_id: a.plaid_item_id,
      plaid_account_id: a.plaid_account_id,
      name: a.name,
      official_name: a.official_name,
      account_type: a.account_type,
      subtype: a.subtype,
      current_balance: a.current_balance,
      available_balance: a.available_balance,
      mask: a.mask,
    })),
    [
      { ...checking, plaid_item_id: row.id },
      { ...card, plaid_item_id: row.id },
    ],
  );
});

test("storing the same connection again updates its rows by external id and account id", async () => {
  await storePlaidConnection({
    external_id: "ext-1",
    institution_name: "Old",
    accounts: [checking],
  });
  await storePlaidConnection({
    external_id: "ext-1",
    institution_name: "Larkspur Community Bank",
    accounts: [{ ...checking, current_balance: 99.5, name: "Renamed" }],
  });

  const [row, ...others] = await items();
  assert.equal(others.length, 0);
  assert.equal(row.institution_name, "Larkspur Community Bank");
  const [account, ...more] = await accounts();
  assert.equal(more.length, 0);
  assert.equal(account.current_balance, 99.5);
  assert.equal(account.name, "Renamed");
});

test("a new connection of the same bank moves matching accounts over by natural key", async () => {
  await storePlaidConnection({
    external_id: "ext-1",
    institution_name: "Larkspur Community Bank",
    accounts: [checking, card],
  });
  const [first, second] = await accounts();
  await insert("transactions", {
    account_id: first.id,
    name: "Rent",
    amount: 900,
    date: "2024-03-01",
  });

  const item = await storePlaidConnection({
    external_id: "ext-2",
    institution_name: "Larkspur Community Bank",
    accounts: [
      { ...checking, plaid_account_id: "new-chk", current_balance: 10 },
      // Same bank, but a different subtype: not the same account.
      { ...card, plaid_account_id: "new-card", subtype: "charge card" },
    ],
  });

  const rows = await accounts();
  assert.equal(rows.length, 3);
  assert.deepEqual(
    rows.map((a) => [a.id, a.plaid_item_id, a.plaid_account_id, a.current_balance]),
    [
      [first.id, item.id, "new-chk", 10],
      [second.id, first.plaid_item_id, "acc-card", 310.5],
      [second.id + 1, item.id, "new-card", 310.5],
    ],
  );
  // The old connection row stays, now without accounts; the transaction
  // follows its account.
  assert.equal((await items()).length, 2);
  const [tx] = await dbExec("SELECT account_id FROM transactions");
  assert.equal(tx.account_id, first.id);
});

test("an absent or empty institution name is stored as Unknown and never matches by natural key", async () => {
  await storePlaidConnection({
    external_id: "ext-1",
    institution_name: "Unknown",
    accounts: [checking],
  });
  for (const [externalId, name] of [
    ["ext-2", undefined],
    ["ext-3", ""],
  ]) {
    const item = await storePlaidConnection({
      external_id: externalId,
      ...(name === undefined ? {} : { institution_name: name }),
      accounts: [{ ...checking, plaid_account_id: `acc-${externalId}` }],
    });
    assert.equal(item.institution_name, "Unknown");
  }
  // Three rows: neither nameless link took over the account of "Unknown".
  const rows = await accounts();
  assert.deepEqual(
    rows.map((a) => a.plaid_account_id),
    ["acc-chk", "acc-ext-2", "acc-ext-3"],
  );
});

test("results of the wrong shape are refused before anything is written", async () => {
  const cases = [
    null,
    "text",
    [],
    {},
    { external_id: 42, accounts: [] },
    { external_id: "", accounts: [] },
    { external_id: "ext-1", accounts: "many" },
    { external_id: "ext-1", accounts: [null] },
    { external_id: "ext-1", accounts: [{ name: "no id" }] },
  ];
  for (const result of cases) {
    await assert.rejects(storePlaidConnection(result), Error, JSON.stringify(result));
  }
  assert.deepEqual(await items(), []);
});

test("members of the wrong type are stored as NULL, never as an object's text", async () => {
  await storePlaidConnection({
    external_id: "ext-1",
    institution_name: { name: "<b>x</b>" },
    accounts: [
      {
        plaid_account_id: "acc-1",
        name: ["Checking"],
        mask: 1234,
        account_type: "depository",
        subtype: { toString: "checking" },
        current_balance: "100",
        available_balance: Infinity,
      },
    ],
  });
  const [row] = await items();
  assert.equal(row.institution_name, "Unknown");
  const [account] = await accounts();
  assert.equal(account.name, null);
  assert.equal(account.mask, "1234");
  assert.equal(account.subtype, null);
  assert.equal(account.current_balance, null);
  assert.equal(account.available_balance, null);
});

test("a failure part-way leaves the rows written before it", async () => {
  await insert("plaid_items", { user_id: 1, institution_name: "Other", proxy_external_id: "x" });
  const { hostDouble } = await import("../support/host-bindings-double.mjs");
  hostDouble.failNext("execute", "disk I/O error", (sql) => /INSERT INTO accounts/.test(sql));
  await assert.rejects(
    storePlaidConnection({ external_id: "ext-1", institution_name: "Bank", accounts: [checking] }),
    /disk I\/O error/,
  );
  assert.equal((await items()).length, 2);
  assert.equal((await accounts()).length, 0);
});
