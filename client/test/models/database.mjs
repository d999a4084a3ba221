// A migrated database behind the host-bindings double, emptied before each
// test, plus small row builders for the record tests.
import { initDb, dbExec, dbRun } from "../../public/js/db.js";
import { runMigrations } from "../../public/js/migrations.js";

const TABLES = [
  "transaction_splits",
  "transactions",
  "merchant_rules",
  "budget_categories",
  "budgets",
  "category_groups",
  "accounts",
  "plaid_items",
  "sinking_funds",
  "statement_accounts",
  "csv_mappings",
];

let ready = null;

export async function emptyDatabase() {
  ready ??= initDb().then(runMigrations);
  await ready;
  for (const table of TABLES) await dbRun(`DELETE FROM ${table}`);
  await dbRun("DELETE FROM sqlite_sequence");
}

export async function insert(table, attrs) {
  const columns = Object.keys(attrs);
  const { lastInsertId } = await dbRun(
    `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    Object.values(attrs),
  );
  return lastInsertId;
}

export function insertTransaction(attrs = {}) {
  return insert("transactions", {
    account_id: 1,
    name: "Purchase",
    amount: 10,
    date: "2024-03-10",
    ...attrs,
  });
}

export async function row(table, id) {
  return (await dbExec(`SELECT * FROM ${table} WHERE id = ?`, [id]))[0] ?? null;
}

export { dbExec, dbRun };
