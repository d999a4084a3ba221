import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { emptyDatabase, insert, insertTransaction, row, dbExec } from "./database.mjs";
import { Transaction } from "../../public/js/mvc/models/transaction.js";
import { TransactionSplit } from "../../public/js/mvc/models/transaction_split.js";
import { MerchantRule } from "../../public/js/mvc/models/merchant_rule.js";

beforeEach(emptyDatabase);

const DELETED = "2024-01-01T00:00:00.000Z";
const ids = (rows) => rows.map((r) => r.id);

test("income of a month runs from its first day to the next month's first day", async () => {
  const cases = [
    ["2024-12", "2024-12-01", true],
    ["2024-12", "2024-12-31", true],
    ["2024-12", "2025-01-01", false],
    ["2024-12", "2024-11-30", false],
    ["2024-09", "2024-09-30", true],
    ["2024-09", "2024-10-01", false],
  ];
  for (const [month, date, expected] of cases) {
    await emptyDatabase();
    const id = await insertTransaction({ date, is_income: 1, amount: -100 });
    await insertTransaction({ date, is_income: 1, amount: -5, deleted_at: DELETED });
    await insertTransaction({ date, amount: -5 });
    assert.deepEqual(
      ids(await Transaction.incomeForMonth(month)),
      expected ? [id] : [],
      `${month} ${date}`,
    );
  }
});

test("reads see live rows only, newest date first and then the latest id", async () => {
  const a = await insertTransaction({ date: "2024-03-01" });
  const b = await insertTransaction({ date: "2024-03-05" });
  const c = await insertTransaction({ date: "2024-03-01" });
  const gone = await insertTransaction({ date: "2024-03-09", deleted_at: DELETED });
  assert.deepEqual(ids(await Transaction.all()), [b, c, a]);
  assert.equal(await Transaction.find(gone), null);
  assert.equal((await Transaction.find(String(a)))?.id, a);

  await Transaction.destroy(b);
  const deleted = await row("transactions", b);
  assert.match(deleted.deleted_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(deleted.updated_at, deleted.deleted_at);
  assert.deepEqual(ids(await Transaction.all()), [c, a]);
  assert.equal(await Transaction.update(b, { notes: "x" }), null);
});

test("unassigned means live, no category, not income and not a transfer; splits do not count", async () => {
  const category = 5;
  const open = await insertTransaction({ date: "2024-03-03" });
  const split = await insertTransaction({ date: "2024-03-02" });
  await insert("transaction_splits", {
    transaction_id: split,
    budget_category_id: category,
    amount: 10,
  });
  await insertTransaction({ budget_category_id: category });
  await insertTransaction({ is_income: 1 });
  await insertTransaction({ untracked: 1 });
  await insertTransaction({ deleted_at: DELETED });

  assert.deepEqual(ids(await Transaction.unassigned()), [open, split]);
  assert.equal(await Transaction.unassignedCount(), 2);
  const { sql, countSql, bind } = Transaction.unassignedQuery();
  assert.deepEqual(ids(await dbExec(sql, bind)), [open, split]);
  assert.equal((await dbExec(countSql, bind))[0].n, 2);
});

test("a category's transactions list each live row once, direct or split", async () => {
  const category = 8;
  const direct = await insertTransaction({ budget_category_id: category, date: "2024-03-01" });
  const both = await insertTransaction({ budget_category_id: category, date: "2024-03-02" });
  await insert("transaction_splits", {
    transaction_id: both,
    budget_category_id: category,
    amount: 4,
  });
  const twice = await insertTransaction({ date: "2024-03-03" });
  await insert("transaction_splits", {
    transaction_id: twice,
    budget_category_id: category,
    amount: 3,
  });
  await insert("transaction_splits", {
    transaction_id: twice,
    budget_category_id: category,
    amount: 7,
  });
  await insert("transaction_splits", { transaction_id: twice, budget_category_id: 9, amount: 1 });
  await insertTransaction({ budget_category_id: category, deleted_at: DELETED });
  await insertTransaction({ budget_category_id: 9 });

  assert.deepEqual(ids(await Transaction.forBudgetCategory(category)), [twice, both, direct]);
  const { countSql, bind } = Transaction.forBudgetCategoryQuery(category);
  assert.equal((await dbExec(countSql, bind))[0].n, 3);
});

test("the list filters by month, account, LIKE text and unassigned state, with the account name", async () => {
  const checking = await insert("accounts", {
    plaid_item_id: 1,
    plaid_account_id: "a1",
    name: "Checking",
  });
  const rows = {
    coffee: await insertTransaction({
      name: "COFFEE SHOP",
      date: "2024-12-01",
      account_id: checking,
    }),
    merchant: await insertTransaction({
      name: "POS 1",
      merchant_name: "Coffee Co",
      date: "2024-12-31",
      account_id: 99,
    }),
    abc: await insertTransaction({
      name: "abc",
      date: "2025-01-01",
      budget_category_id: 3,
      account_id: 99,
    }),
    percent: await insertTransaction({
      name: "100% juice",
      date: "2024-11-30",
      account_id: checking,
    }),
  };
  await insertTransaction({ name: "COFFEE SHOP", date: "2024-12-05", deleted_at: DELETED });
  const cases = [
    [{}, ["abc", "merchant", "coffee", "percent"]],
    [{ month: "2024-12" }, ["merchant", "coffee"]],
    [{ account_id: String(checking) }, ["coffee", "percent"]],
    [{ account_id: `${checking}abc` }, ["coffee", "percent"]],
    [{ account_id: "x1" }, []],
    [{ q: "coffee" }, ["merchant", "coffee"]],
    [{ q: "a_c" }, ["abc"]],
    [{ q: "0%j" }, ["percent"]],
    [{ unassigned: "1" }, ["merchant", "coffee", "percent"]],
    [{ month: "2024-12", account_id: String(checking), q: "shop", unassigned: "1" }, ["coffee"]],
    [{ month: "not-a-month" }, []],
  ];
  const names = Object.fromEntries(Object.entries(rows).map(([k, v]) => [v, k]));
  for (const [filters, expected] of cases) {
    const { sql, countSql, bind } = Transaction.listQuery(filters);
    const listed = await dbExec(sql, bind);
    assert.deepEqual(
      listed.map((r) => names[r.id]),
      expected,
      JSON.stringify(filters),
    );
    assert.equal((await dbExec(countSql, bind))[0].n, expected.length, JSON.stringify(filters));
  }
  const { sql, bind } = Transaction.listQuery({});
  const byId = Object.fromEntries((await dbExec(sql, bind)).map((r) => [r.id, r.account_name]));
  assert.equal(byId[rows.coffee], "Checking");
  assert.equal(byId[rows.abc], "");
});

test("upsert by bank id keeps user-owned fields and returns null for deleted rows", async () => {
  const bankFields = { account_id: 2, amount: 12.5, date: "2024-03-04", name: "SHOP", pending: 0 };
  const created = await Transaction.upsertByPlaidId("tx-1", { ...bankFields, pending: 1 });
  assert.deepEqual(
    [
      created.plaid_transaction_id,
      created.is_income,
      created.untracked,
      created.budget_category_id,
      created.pending,
    ],
    ["tx-1", 0, 0, null, 1],
  );

  await dbExec(
    "UPDATE transactions SET budget_category_id = 4, is_income = 1, untracked = 1, notes = 'n' WHERE id = ?",
    [created.id],
  );
  await Transaction.updateDate(created.id, "2024-03-20");
  const again = await Transaction.upsertByPlaidId("tx-1", bankFields);
  assert.equal(again.id, created.id);
  assert.deepEqual(
    [
      again.date,
      again.original_date,
      again.budget_category_id,
      again.is_income,
      again.untracked,
      again.notes,
      again.pending,
    ],
    ["2024-03-04", "2024-03-04", 4, 1, 1, "n", 0],
  );

  await Transaction.destroyByPlaidId("tx-1");
  assert.equal(await Transaction.upsertByPlaidId("tx-1", { ...bankFields, amount: 99 }), null);
  const hidden = await row("transactions", created.id);
  assert.equal(hidden.amount, 99);
  assert.notEqual(hidden.deleted_at, null);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM transactions"))[0].n, 1);
});

test("moving a date remembers the date from before the first move", async () => {
  const id = await insertTransaction({ date: "2024-03-31" });
  await Transaction.updateDate(id, "2024-04-01");
  await Transaction.updateDate(id, "2024-04-05");
  let moved = await row("transactions", id);
  assert.deepEqual([moved.date, moved.original_date], ["2024-04-05", "2024-03-31"]);
  await Transaction.updateDate(id, "2024-03-31");
  moved = await row("transactions", id);
  assert.deepEqual([moved.date, moved.original_date], ["2024-03-31", "2024-03-31"]);
});

test("de-duplication keeps the lowest live bank row of each natural key", async () => {
  const key = { account_id: 1, date: "2024-03-05", amount: 9.99, name: "SHOP" };
  const deletedFirst = await insertTransaction({
    ...key,
    plaid_transaction_id: "d",
    deleted_at: DELETED,
  });
  const keep = await insertTransaction({ ...key, plaid_transaction_id: "a" });
  const dup1 = await insertTransaction({ ...key, plaid_transaction_id: "b" });
  const dup2 = await insertTransaction({ ...key, plaid_transaction_id: "c" });
  const hand = await insertTransaction({ ...key });
  const cent = await insertTransaction({ ...key, amount: 10.0, plaid_transaction_id: "e" });
  const noName1 = await insertTransaction({ ...key, name: null, plaid_transaction_id: "f" });
  const noName2 = await insertTransaction({ ...key, name: null, plaid_transaction_id: "g" });
  const otherAccount = await insertTransaction({
    ...key,
    account_id: 2,
    plaid_transaction_id: "h",
  });

  await Transaction.deduplicateByNaturalKey();
  const left = (await dbExec("SELECT id FROM transactions ORDER BY id")).map((r) => r.id);
  assert.deepEqual(left, [deletedFirst, keep, hand, cent, noName1, otherAccount]);
  assert.ok(!left.includes(dup1) && !left.includes(dup2) && !left.includes(noName2));
});

test("a split save replaces the splits and clears the category as one unit", async () => {
  const id = await insertTransaction({ amount: 100, budget_category_id: 3 });
  await insert("transaction_splits", { transaction_id: id, budget_category_id: 3, amount: 100 });
  const shares = [
    { budget_category_id: 1, amount: 33.33 },
    { budget_category_id: 2, amount: 66.67 },
  ];
  await insert("budget_categories", { id: 1, budget_id: 1, category_group_id: 1, name: "A" });
  await insert("budget_categories", {
    id: 2,
    budget_id: 1,
    category_group_id: 1,
    name: "B",
    emoji: "🅱",
  });

  await assert.rejects(() =>
    TransactionSplit.replaceForTransaction(id, [
      ...shares,
      { budget_category_id: null, amount: 1 },
    ]),
  );
  assert.equal((await row("transactions", id)).budget_category_id, 3);
  assert.deepEqual(
    (await dbExec("SELECT budget_category_id, amount FROM transaction_splits")).map(
      (r) => r.amount,
    ),
    [100],
  );

  await TransactionSplit.replaceForTransaction(id, shares);
  assert.equal((await row("transactions", id)).budget_category_id, null);
  const splits = await TransactionSplit.forTransaction(id);
  assert.deepEqual(
    splits.map((s) => [s.budget_category_id, s.amount, s.category_name, s.category_emoji]),
    [
      [1, 33.33, "A", null],
      [2, 66.67, "B", "🅱"],
    ],
  );
});

test("merchant rules match a lower-cased substring, first by id, skipping empty patterns", async () => {
  const cafe = await insert("budget_categories", {
    budget_id: 1,
    category_group_id: 1,
    name: "Cafe",
  });
  await insert("merchant_rules", { user_id: 1, budget_category_id: 999, pattern: "star" });
  await insert("merchant_rules", { user_id: 1, budget_category_id: cafe, pattern: "" });
  await insert("merchant_rules", { user_id: 1, budget_category_id: cafe, pattern: null });
  const rule = await insert("merchant_rules", {
    user_id: 1,
    budget_category_id: cafe,
    pattern: "starbucks",
  });
  await insert("merchant_rules", { user_id: 1, budget_category_id: cafe, pattern: "STAR" });

  const match = await MerchantRule.matchForTransaction("STARBUCKS #123");
  assert.deepEqual([match?.id, match?.category_name], [rule, "Cafe"]);
  assert.equal(await MerchantRule.matchForTransaction("Corner Shop"), null);
  assert.deepEqual(
    (await MerchantRule.all()).map((r) => r.pattern),
    [null, "", "STAR", "starbucks"],
  );
});
