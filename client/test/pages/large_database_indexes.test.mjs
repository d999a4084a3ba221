// The indexes made for large databases change how pages find their rows,
// never what they show: every page that reads transactions draws the same
// with and without them, over rows of every kind (assigned, split, income,
// transfers, deleted, unassigned, with and without a merchant).
import { test } from "node:test";
import assert from "node:assert/strict";
import { openApp } from "./app.mjs";
import { emptyDatabase, dbExec, dbRun } from "../models/database.mjs";

const { runMigrations } = await import("../../public/js/migrations.js");

const FIRST_LARGE_DATABASE_MIGRATION = 30;

// Three months of budgets (May and June 2024, and the current month) with six
// categories each, and 500 transactions.
const FIXTURE = [
  `INSERT INTO plaid_items (user_id, access_token, item_id, institution_name) VALUES (1, 'x', 'i', 'Bank')`,
  `INSERT INTO accounts (plaid_item_id, plaid_account_id, name, account_type, current_balance)
     VALUES (1, 'a1', 'Checking', 'depository', 100), (1, 'a2', 'Card', 'credit', 50)`,
  `INSERT INTO category_groups (name, position) VALUES ('Home', 0), ('Fun', 1)`,
  `INSERT INTO budgets (user_id, month)
     VALUES (1, '2024-05-01'), (1, '2024-06-01'), (1, strftime('%Y-%m-01', 'now'))`,
  `WITH RECURSIVE c(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM c WHERE j < 5)
   INSERT INTO budget_categories (budget_id, category_group_id, name, planned_amount)
     SELECT b.id, 1 + j % 2, 'Category ' || j, 10 * j FROM budgets b, c ORDER BY b.id, j`,
  `WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < 499),
   rows AS (SELECT i, CASE WHEN i % 61 < 30 THEN 0 WHEN i % 61 < 55 THEN 1 ELSE 2 END AS m FROM t)
   INSERT INTO transactions (account_id, budget_category_id, name, merchant_name, amount, date,
                             is_income, untracked, deleted_at)
     SELECT 1 + i % 2,
       CASE WHEN i % 10 < 5 THEN 1 + (i % 6) + 6 * m END,
       'PURCHASE ' || (i % 37),
       CASE WHEN i % 3 = 0 THEN 'Merchant ' || (i % 11) END,
       CASE WHEN i % 10 = 5 THEN -200 ELSE (i * 7) % 90 + 0.25 END,
       CASE m WHEN 0 THEN '2024-05-' WHEN 1 THEN '2024-06-' ELSE strftime('%Y-%m-', 'now') END
         || printf('%02d', 1 + i % 28),
       CASE WHEN i % 10 = 5 THEN 1 ELSE 0 END,
       CASE WHEN i % 10 = 6 THEN 1 ELSE 0 END,
       CASE WHEN i % 13 = 0 THEN '2024-07-01T00:00:00.000Z' END
     FROM rows`,
  `INSERT INTO transaction_splits (transaction_id, budget_category_id, amount)
     SELECT id, 7 + id % 6, amount / 2 FROM transactions WHERE id % 9 = 0 AND budget_category_id IS NULL
     UNION ALL
     SELECT id, 13 + id % 6, amount / 2 FROM transactions WHERE id % 9 = 0 AND budget_category_id IS NULL`,
];

const PAGES = [
  ["/budgets/2024-06", "#income-modal-btn"],
  ["/transactions", "#tx-count"],
  ["/transactions?q=chase%201", "#tx-count"],
  ["/transactions?q=merchant", "#tx-count"],
  ["/transactions?month=2024-06", "#tx-count"],
  ["/transactions?account_id=2", "#tx-count"],
  ["/transactions/unassigned", "#tx-count"],
  ["/budget_categories/2", "#tx-count"],
  ["/budget_categories/8", "#tx-count"],
  ["/budget_categories/14", "#tx-count"],
  ["/", "#income-modal-btn"],
  ["/reports?month=2024-06", "#trend-chart"],
];

async function drawn() {
  const pages = {};
  for (const [path, selector] of PAGES) {
    const app = await openApp(path);
    try {
      await app.until(() => app.main().querySelector(selector), path);
      await new Promise((r) => setTimeout(r, 20));
      pages[path] = app.main().innerHTML;
    } finally {
      app.close();
    }
  }
  return pages;
}

const largeDatabaseIndexes = async () =>
  (
    await dbExec(
      `SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND name IN
         (${["index_budget_categories_on_budget_id", "index_transactions_on_budget_category_id", "index_transaction_splits_on_budget_category_id", "index_transaction_splits_on_transaction_id", "index_transactions_unassigned_on_date", "index_transactions_on_name_and_merchant_name"].map((n) => `'${n}'`).join(", ")})`,
    )
  ).map((r) => r.name);

test("every page draws the same with the large-database indexes as without them", async () => {
  await emptyDatabase();
  await dbRun("DELETE FROM transactions");
  for (const sql of FIXTURE) await dbRun(sql);

  for (const name of await largeDatabaseIndexes()) await dbRun(`DROP INDEX ${name}`);
  assert.deepEqual(await largeDatabaseIndexes(), []);
  const without = await drawn();

  await dbRun("DELETE FROM schema_migrations WHERE version >= ?", [FIRST_LARGE_DATABASE_MIGRATION]);
  const info = console.info;
  console.info = () => {};
  try {
    await runMigrations();
  } finally {
    console.info = info;
  }
  assert.equal((await largeDatabaseIndexes()).length, 6);
  const withIndexes = await drawn();

  for (const [path] of PAGES) {
    assert.ok(without[path].length > 200, `${path} drew something`);
    assert.equal(withIndexes[path], without[path], path);
  }
});
