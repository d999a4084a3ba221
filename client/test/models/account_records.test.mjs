import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { emptyDatabase, insert, dbExec } from "./database.mjs";
import { Account } from "../../public/js/mvc/models/account.js";
import { PlaidItem } from "../../public/js/mvc/models/plaid_item.js";

beforeEach(emptyDatabase);

function account(attrs) {
  return insert("accounts", { plaid_account_id: `acc-${Math.random()}`, ...attrs });
}

test("accounts come with their institution, ordered by institution then name", async () => {
  const zed = await insert("plaid_items", { user_id: 1, institution_name: "Zed Bank" });
  const acme = await insert("plaid_items", { user_id: 1, institution_name: "Acme" });
  const savings = await account({ plaid_item_id: zed, name: "Savings" });
  const checking = await account({ plaid_item_id: zed, name: "Checking" });
  const card = await account({ plaid_item_id: acme, name: "Card" });
  const orphan = await account({ plaid_item_id: 404, name: "Orphan" });

  assert.deepEqual(
    (await Account.all()).map((a) => [a.id, a.institution_name]),
    [
      [card, "Acme"],
      [checking, "Zed Bank"],
      [savings, "Zed Bank"],
    ],
  );
  assert.equal((await Account.find(String(card)))?.institution_name, "Acme");
  assert.equal(await Account.find(orphan), null);
  assert.deepEqual(
    (await PlaidItem.all()).map((p) => p.id),
    [acme, zed],
  );
});

test("natural-key lookup is plain SQL equality, first by id", async () => {
  const bank = await insert("plaid_items", { user_id: 1, institution_name: "Acme" });
  const first = await account({
    plaid_item_id: bank,
    mask: "0001",
    account_type: "depository",
    subtype: "checking",
  });
  await account({
    plaid_item_id: bank,
    mask: "0001",
    account_type: "depository",
    subtype: "checking",
  });
  await account({ plaid_item_id: bank, mask: null, account_type: "credit", subtype: "card" });

  const cases = [
    [["Acme", "0001", "depository", "checking"], first],
    [["Acme", "0001", "depository", "savings"], null],
    [["Other", "0001", "depository", "checking"], null],
    [["Acme", null, "credit", "card"], null],
  ];
  for (const [key, expected] of cases) {
    assert.equal((await Account.findByNaturalKey(...key))?.id ?? null, expected, key.join("/"));
  }
});

test("the Cash account and its institution are created once", async () => {
  const [a, b] = await Promise.all([Account.findOrCreateCash(), Account.findOrCreateCash()]);
  const c = await Account.findOrCreateCash();
  assert.equal(a.id, b.id);
  assert.equal(a.id, c.id);
  assert.deepEqual(
    [
      a.plaid_account_id,
      a.name,
      a.official_name,
      a.account_type,
      a.subtype,
      a.current_balance,
      a.available_balance,
    ],
    ["cash", "Cash", "Cash", "cash", "manual", 0, 0],
  );
  const items = await dbExec("SELECT * FROM plaid_items");
  assert.equal(items.length, 1);
  assert.deepEqual(
    [
      items[0].id,
      items[0].institution_name,
      items[0].institution_id,
      items[0].item_id,
      items[0].access_token,
      items[0].user_id,
    ],
    [a.plaid_item_id, "Cash", "cash", "cash", "cash", 1],
  );
  assert.match(items[0].created_at, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM accounts"))[0].n, 1);
});

test("the Cash account reuses an existing Cash institution", async () => {
  const item = await insert("plaid_items", {
    user_id: 1,
    institution_name: "Cash",
    institution_id: "cash",
  });
  const cash = await Account.findOrCreateCash();
  assert.equal(cash.plaid_item_id, item);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM plaid_items"))[0].n, 1);
});

test("connections upsert by external id and balances update by bank account id", async () => {
  const created = await PlaidItem.upsertByExternalId("ext-1", {
    institution_name: "Acme",
    user_id: 1,
  });
  assert.deepEqual(
    [created.proxy_external_id, created.item_id, created.access_token, created.institution_name],
    ["ext-1", "ext-1", "proxy", "Acme"],
  );
  const updated = await PlaidItem.upsertByExternalId("ext-1", { institution_name: "Acme Bank" });
  assert.equal(updated.id, created.id);
  assert.equal((await PlaidItem.findByExternalId("ext-1")).institution_name, "Acme Bank");
  assert.equal(await PlaidItem.findByExternalId("missing"), null);

  const id = await account({
    plaid_item_id: created.id,
    plaid_account_id: "acc-9",
    current_balance: 1,
  });
  await Account.updateBalanceByPlaidAccountId("acc-9", 250.25, null);
  await Account.updateBalanceByPlaidAccountId("unknown", 1, 1);
  const stored = await Account.findByPlaidAccountId("acc-9");
  assert.deepEqual(
    [stored.id, stored.current_balance, stored.available_balance],
    [id, 250.25, null],
  );
  assert.equal(stored.institution_name, undefined);
});
