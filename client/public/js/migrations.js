// The schema, as an ordered list of numbered migrations. Each migration runs
// together with its record in schema_migrations as one transaction, so a start
// that ends half-way never leaves a change applied but unrecorded. The one
// exception, the first filling of the search index, runs in slices that a
// cut-off start begins again from the start (see fillTextIndex).
import { dbBatch, dbExec, dbRun } from "./db.js";

const TAG = "[migrations]";

const table = (name, columns) =>
  `CREATE TABLE IF NOT EXISTS ${name} (\n  ${columns.join(",\n  ")}\n)`;
const ID = "id INTEGER PRIMARY KEY AUTOINCREMENT";
const TIMESTAMPS = ["created_at TEXT", "updated_at TEXT"];

// The migration after which the text filter's trigram index is complete.
export const TEXT_INDEX_VERSION = 41;

// The list's order, not the version number, decides when a migration runs:
// 20 runs before 19. A migration with `needs` runs only once the SQLite
// library has that module (see libraryHas).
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
  // The text filter's trigram index over the two names. It only narrows the
  // rows a search reads: every candidate is checked again with the filter's
  // own LIKE (see Transaction.listQuery). The database's own triggers may not
  // write to it (the program opens files with an untrusted schema), so they
  // note the ids of changed rows instead, which a search reads besides the
  // index's; the list page folds them into the index once it is drawn
  // (Transaction.foldTextIndex). These migrations need SQLite's full-text
  // module; a library without it leaves them for a later start, and the
  // filter reads every row meanwhile.
  {
    version: 36,
    needs: "fts5",
    sql:
      "CREATE VIRTUAL TABLE IF NOT EXISTS transactions_search USING fts5(" +
      "name, merchant_name, tokenize='trigram', detail='none', columnsize=0)",
  },
  {
    // The triggers below note a row only when it is not noted yet, rather than
    // with OR IGNORE: an upsert's own conflict handling overrides the OR clause
    // of every statement its triggers run.
    version: 37,
    needs: "fts5",
    sql: "CREATE TABLE IF NOT EXISTS transactions_search_pending (id INTEGER PRIMARY KEY)",
  },
  {
    version: 38,
    needs: "fts5",
    sql: `CREATE TRIGGER IF NOT EXISTS transactions_search_after_insert
      AFTER INSERT ON transactions BEGIN
        INSERT INTO transactions_search_pending (id)
          SELECT new.id WHERE NOT EXISTS (SELECT 1 FROM transactions_search_pending WHERE id = new.id);
      END`,
  },
  {
    version: 39,
    needs: "fts5",
    sql: `CREATE TRIGGER IF NOT EXISTS transactions_search_after_update
      AFTER UPDATE OF id, name, merchant_name ON transactions BEGIN
        INSERT INTO transactions_search_pending (id)
          SELECT old.id WHERE NOT EXISTS (SELECT 1 FROM transactions_search_pending WHERE id = old.id);
        INSERT INTO transactions_search_pending (id)
          SELECT new.id WHERE NOT EXISTS (SELECT 1 FROM transactions_search_pending WHERE id = new.id);
      END`,
  },
  {
    version: 40,
    needs: "fts5",
    sql: `CREATE TRIGGER IF NOT EXISTS transactions_search_after_delete
      AFTER DELETE ON transactions BEGIN
        INSERT INTO transactions_search_pending (id)
          SELECT old.id WHERE NOT EXISTS (SELECT 1 FROM transactions_search_pending WHERE id = old.id);
      END`,
  },
  {
    // The rows already there. Rows noted meanwhile are indexed again later,
    // which is harmless. `sql` is the same work in one statement, for tools
    // that prepare a database outside the program.
    version: TEXT_INDEX_VERSION,
    needs: "fts5",
    sql: `INSERT INTO transactions_search (rowid, name, merchant_name)
      SELECT id, name, merchant_name FROM transactions`,
    run: fillTextIndex,
  },
  {
    // The count of live unassigned transactions from the narrowest entries
    // there are: no date, no row, no deleted ones to skip.
    version: 42,
    sql:
      "CREATE INDEX IF NOT EXISTS index_transactions_unassigned_live " +
      "ON transactions (deleted_at) WHERE deleted_at IS NULL " +
      "AND budget_category_id IS NULL AND is_income = 0 AND untracked = 0",
  },
  {
    // The trigram index as it was first filled is many small segments, and a
    // search reads each of them; merged into one, its lists read in one go.
    // Later folds add small segments that the index merges as it goes.
    version: 43,
    needs: "fts5",
    sql: "INSERT INTO transactions_search (transactions_search) VALUES ('optimize')",
  },
];

// Transaction ids indexed per write while the search index is first filled:
// about a second of work on a slow machine, so a large history shows its
// progress and the window keeps answering.
export const TEXT_INDEX_SLICE = 50000;

// Fills the search index in slices of rows in id order, each its own
// transaction; the last one records the migration. A start cut off half-way
// left the version unrecorded, so the next one empties the index and begins
// again.
async function fillTextIndex(version, onProgress) {
  const [{ total }] = await dbExec("SELECT COUNT(*) AS total FROM transactions", []);
  // One slice is quick: nothing to show.
  const report = total > TEXT_INDEX_SLICE ? onProgress : () => {};
  report(0, total);
  await dbRun("DELETE FROM transactions_search", []);
  const fill = `INSERT INTO transactions_search (rowid, name, merchant_name)
    SELECT id, name, merchant_name FROM transactions`;
  let after = null;
  for (let done = TEXT_INDEX_SLICE; ; done += TEXT_INDEX_SLICE) {
    const [edge] = await dbExec(
      `SELECT id FROM transactions ${after === null ? "" : "WHERE id > ?"}
        ORDER BY id LIMIT 1 OFFSET ?`,
      after === null ? [TEXT_INDEX_SLICE - 1] : [after, TEXT_INDEX_SLICE - 1],
    );
    const bounds = [];
    if (after !== null) bounds.push(["id > ?", after]);
    if (edge) bounds.push(["id <= ?", edge.id]);
    const where = bounds.length ? ` WHERE ${bounds.map(([test]) => test).join(" AND ")}` : "";
    await dbBatch([
      { sql: fill + where, bind: bounds.map(([, value]) => value) },
      ...(edge
        ? []
        : [{ sql: "INSERT INTO schema_migrations (version) VALUES (?)", bind: [version] }]),
    ]);
    if (!edge) return report(total, total);
    report(Math.min(done, total), total);
    after = edge.id;
  }
}

async function countTransactions() {
  const [row] = await dbExec("SELECT COUNT(*) AS n FROM transactions", []);
  return row?.n ?? 0;
}

// Whether the SQLite library was built with a module ("fts5").
async function libraryHas(module) {
  const rows = await dbExec(
    "SELECT 1 AS yes FROM pragma_compile_options WHERE compile_options = ?",
    [`ENABLE_${module.toUpperCase()}`],
  );
  return rows.length > 0;
}

// `onProgress(done, total)`, optional, hears how far a long migration is.
export async function runMigrations(onProgress = () => {}) {
  try {
    console.info(TAG, "transactions before migrations:", await countTransactions());
  } catch {
    // No transactions table yet: a new database.
  }

  await dbRun(MIGRATIONS[0].sql, []);
  const rows = await dbExec("SELECT version FROM schema_migrations", []);
  const applied = new Set(rows.map((row) => String(row.version)));

  const modules = new Map();
  for (const { version, sql, needs, run } of MIGRATIONS) {
    if (applied.has(String(version))) continue;
    if (needs) {
      if (!modules.has(needs)) modules.set(needs, await libraryHas(needs));
      if (!modules.get(needs)) continue;
    }
    if (run) {
      await run(version, onProgress);
      continue;
    }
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
