// The schema, as an ordered list of numbered migrations. Each migration runs
// together with its record in schema_migrations as one transaction, so a start
// that ends half-way never leaves a change applied but unrecorded.
import { dbBatch, dbExec, dbRun } from "./db.js";

const TAG = "[migrations]";

const table = (name, columns) =>
  `CREATE TABLE IF NOT EXISTS ${name} (\n  ${columns.join(",\n  ")}\n)`;
const ID = "id INTEGER PRIMARY KEY AUTOINCREMENT";
const TIMESTAMPS = ["created_at TEXT", "updated_at TEXT"];

// The list's order, not the version number, decides when a migration runs:
// 20 runs before 19.
export const MIGRATIONS = [
  {
    version: 1,
    sql: "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)",
  },
  {
    version: 2,
    sql: table("users", [ID, "email TEXT NOT NULL DEFAULT ''", ...TIMESTAMPS]),
  },
  {
    version: 3,
    sql: "CREATE UNIQUE INDEX IF NOT EXISTS index_users_on_email ON users (email)",
  },
  {
    version: 4,
    sql: table("category_groups", [
      ID,
      "name TEXT NOT NULL",
      "position INTEGER NOT NULL DEFAULT 0",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 5,
    sql: "CREATE INDEX IF NOT EXISTS index_category_groups_on_position ON category_groups (position)",
  },
  {
    version: 6,
    sql: table("budgets", [
      ID,
      "user_id INTEGER NOT NULL REFERENCES users (id)",
      "month TEXT NOT NULL",
      "total_income REAL NOT NULL DEFAULT 0.0",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 7,
    sql: "CREATE UNIQUE INDEX IF NOT EXISTS index_budgets_on_user_id_and_month ON budgets (user_id, month)",
  },
  {
    version: 8,
    sql: table("budget_categories", [
      ID,
      "budget_id INTEGER NOT NULL REFERENCES budgets (id)",
      "category_group_id INTEGER NOT NULL REFERENCES category_groups (id)",
      "name TEXT NOT NULL",
      "emoji TEXT",
      "planned_amount REAL NOT NULL DEFAULT 0.0",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 9,
    sql: table("plaid_items", [
      ID,
      "user_id INTEGER NOT NULL REFERENCES users (id)",
      "access_token TEXT",
      "item_id TEXT",
      "institution_id TEXT",
      "institution_name TEXT",
      "cursor TEXT",
      "proxy_external_id TEXT",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 10,
    sql: table("accounts", [
      ID,
      "plaid_item_id INTEGER NOT NULL REFERENCES plaid_items (id)",
      "plaid_account_id TEXT NOT NULL",
      "name TEXT",
      "official_name TEXT",
      "mask TEXT",
      "account_type TEXT",
      "subtype TEXT",
      "available_balance REAL",
      "current_balance REAL",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 11,
    sql: "CREATE UNIQUE INDEX IF NOT EXISTS index_accounts_on_plaid_account_id ON accounts (plaid_account_id)",
  },
  {
    version: 12,
    sql: table("transactions", [
      ID,
      "account_id INTEGER NOT NULL REFERENCES accounts (id)",
      "budget_category_id INTEGER REFERENCES budget_categories (id)",
      "plaid_transaction_id TEXT",
      "name TEXT",
      "merchant_name TEXT",
      "amount REAL NOT NULL",
      "date TEXT NOT NULL",
      "pending INTEGER NOT NULL DEFAULT 0",
      "is_income INTEGER NOT NULL DEFAULT 0",
      "untracked INTEGER NOT NULL DEFAULT 0",
      "notes TEXT",
      "plaid_category TEXT",
      "deleted_at TEXT",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 13,
    sql:
      "CREATE UNIQUE INDEX IF NOT EXISTS index_transactions_on_plaid_transaction_id " +
      "ON transactions (plaid_transaction_id) WHERE plaid_transaction_id IS NOT NULL",
  },
  {
    version: 14,
    sql: "CREATE INDEX IF NOT EXISTS index_transactions_on_date ON transactions (date)",
  },
  {
    version: 15,
    sql: "CREATE INDEX IF NOT EXISTS index_transactions_on_deleted_at ON transactions (deleted_at)",
  },
  {
    version: 16,
    sql: table("transaction_splits", [
      ID,
      "transaction_id INTEGER NOT NULL REFERENCES transactions (id)",
      "budget_category_id INTEGER NOT NULL REFERENCES budget_categories (id)",
      "amount REAL NOT NULL",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 17,
    sql: table("sinking_funds", [
      ID,
      "user_id INTEGER NOT NULL REFERENCES users (id)",
      "name TEXT NOT NULL",
      "emoji TEXT",
      "goal_amount REAL NOT NULL DEFAULT 0.0",
      "current_amount REAL NOT NULL DEFAULT 0.0",
      "target_date TEXT",
      "notes TEXT",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 18,
    sql: table("merchant_rules", [
      ID,
      "user_id INTEGER NOT NULL REFERENCES users (id)",
      "budget_category_id INTEGER NOT NULL REFERENCES budget_categories (id)",
      "pattern TEXT",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 20,
    sql: "ALTER TABLE transactions ADD COLUMN original_date TEXT",
  },
  {
    // Bank rows imported twice: keep the first of each group of live bank rows
    // that agree on account, date, amount and name (GROUP BY puts NULL names
    // together). Hand-entered and deleted rows are left alone.
    version: 19,
    sql: `DELETE FROM transactions
WHERE deleted_at IS NULL
  AND plaid_transaction_id IS NOT NULL
  AND id NOT IN (
    SELECT MIN(id) FROM transactions
    WHERE deleted_at IS NULL AND plaid_transaction_id IS NOT NULL
    GROUP BY account_id, date, amount, name
  )`,
  },
  // Statement import: which account each statement account goes to, and
  // each account's CSV column mapping.
  {
    version: 21,
    sql: table("statement_accounts", [
      ID,
      "source_key TEXT NOT NULL",
      "account_id INTEGER NOT NULL REFERENCES accounts (id)",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 22,
    sql: "CREATE UNIQUE INDEX IF NOT EXISTS index_statement_accounts_on_source_key ON statement_accounts (source_key)",
  },
  {
    version: 23,
    sql: table("csv_mappings", [
      ID,
      "account_id INTEGER NOT NULL REFERENCES accounts (id)",
      "mapping TEXT NOT NULL",
      ...TIMESTAMPS,
    ]),
  },
  {
    version: 24,
    sql: "CREATE UNIQUE INDEX IF NOT EXISTS index_csv_mappings_on_account_id ON csv_mappings (account_id)",
  },
  // Indexes for large databases (a million transactions and more). None of
  // them changes a result; they only let the pages find their rows directly.
  {
    // A month's categories.
    version: 30,
    sql: "CREATE INDEX IF NOT EXISTS index_budget_categories_on_budget_id ON budget_categories (budget_id)",
  },
  {
    // A category's transactions and its spent figure. Rows without a category
    // stay out, so that the unassigned lists keep to the index made for them.
    version: 31,
    sql:
      "CREATE INDEX IF NOT EXISTS index_transactions_on_budget_category_id " +
      "ON transactions (budget_category_id) WHERE budget_category_id IS NOT NULL",
  },
  {
    version: 32,
    sql:
      "CREATE INDEX IF NOT EXISTS index_transaction_splits_on_budget_category_id " +
      "ON transaction_splits (budget_category_id)",
  },
  {
    version: 33,
    sql:
      "CREATE INDEX IF NOT EXISTS index_transaction_splits_on_transaction_id " +
      "ON transaction_splits (transaction_id)",
  },
  {
    // Unassigned transactions newest first, and their count, without reading
    // the assigned ones; deleted_at rides along so that a count needs no row.
    version: 34,
    sql:
      "CREATE INDEX IF NOT EXISTS index_transactions_unassigned_on_date " +
      "ON transactions (date, id, deleted_at) " +
      "WHERE budget_category_id IS NULL AND is_income = 0 AND untracked = 0",
  },
  {
    // The text filter's count reads the two names from here instead of
    // whole rows.
    version: 35,
    sql:
      "CREATE INDEX IF NOT EXISTS index_transactions_on_name_and_merchant_name " +
      "ON transactions (name, merchant_name, deleted_at)",
  },
];

async function countTransactions() {
  const [row] = await dbExec("SELECT COUNT(*) AS n FROM transactions", []);
  return row?.n ?? 0;
}

export async function runMigrations() {
  try {
    console.info(TAG, "transactions before migrations:", await countTransactions());
  } catch {
    // No transactions table yet: a new database.
  }

  await dbRun(MIGRATIONS[0].sql, []);
  const rows = await dbExec("SELECT version FROM schema_migrations", []);
  const applied = new Set(rows.map((row) => String(row.version)));

  for (const { version, sql } of MIGRATIONS) {
    if (applied.has(String(version))) continue;
    await dbBatch([
      { sql, bind: [] },
      { sql: "INSERT INTO schema_migrations (version) VALUES (?)", bind: [version] },
    ]);
  }

  try {
    console.info(TAG, "transactions after migrations:", await countTransactions());
  } catch (error) {
    console.error(TAG, "could not count transactions:", error?.message ?? error);
  }
}
