import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { hostDouble } from "./support/host-bindings-double.mjs";
import { freshDatabase } from "./support/fresh.mjs";
import { newPage } from "./support/page.mjs";

const TABLES = [
  "accounts",
  "budget_categories",
  "budgets",
  "category_groups",
  "csv_mappings",
  "merchant_rules",
  "plaid_items",
  "schema_migrations",
  "sinking_funds",
  "statement_accounts",
  "transaction_splits",
  "transactions",
  "users",
];
const INDEXES = [
  "index_accounts_on_plaid_account_id",
  "index_budget_categories_on_budget_id",
  "index_budgets_on_user_id_and_month",
  "index_category_groups_on_position",
  "index_csv_mappings_on_account_id",
  "index_statement_accounts_on_source_key",
  "index_transaction_splits_on_budget_category_id",
  "index_transaction_splits_on_transaction_id",
  "index_transactions_on_budget_category_id",
  "index_transactions_on_date",
  "index_transactions_on_deleted_at",
  "index_transactions_on_name_and_merchant_name",
  "index_transactions_on_plaid_transaction_id",
  "index_transactions_unassigned_live",
  "index_transactions_unassigned_on_date",
  "index_users_on_email",
];

const names = async (db, type) =>
  (
    await db.dbExec(
      "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name",
      [type],
    )
  ).map((r) => r.name);
const versions = async (db) =>
  (await db.dbExec("SELECT version FROM schema_migrations ORDER BY version")).map((r) => r.version);
const columns = async (db, table) =>
  (await db.dbExec(`PRAGMA table_info(${table})`)).map((c) => c.name);
const batchedVersions = () =>
  hostDouble.calls.filter((c) => c.op === "executeBatch").map((c) => c.args[0][1].bind[0]);

// A database as an older program left it: migrations up to 18 applied.
async function databaseAt18(setup = []) {
  const { page, db } = await freshDatabase({ migrate: false });
  const { MIGRATIONS } = await page.import("js/migrations.js");
  for (const { version, sql } of MIGRATIONS.filter((m) => m.version <= 18)) {
    await db.dbRun(sql);
    await db.dbRun("INSERT INTO schema_migrations (version) VALUES (?)", [version]);
  }
  for (const sql of setup) await db.dbRun(sql);
  hostDouble.calls = [];
  return { page, db };
}

async function migrate(page, t) {
  const info = t.mock.method(console, "info", () => {});
  await (await page.import("js/migrations.js")).runMigrations();
  return info.mock.calls.map((c) => c.arguments);
}

describe("runMigrations", () => {
  test("builds the whole schema on an empty database", async (t) => {
    const { page, db } = await freshDatabase({ migrate: false });
    const logs = await migrate(page, t);
    assert.deepEqual(await names(db, "table"), TABLES);
    assert.deepEqual(await names(db, "index"), INDEXES);
    assert.deepEqual(await versions(db), [
      ...Array.from({ length: 24 }, (_, i) => i + 1),
      ...[30, 31, 32, 33, 34, 35, 42],
    ]);
    assert.equal((await columns(db, "transactions")).at(-1), "original_date");
    assert.deepEqual(logs, [["[migrations]", "transactions after migrations:", 0]]);
  });

  test("creates every column, type, default, key and index as the records expect", async (t) => {
    const ID = "id INTEGER PK";
    const TS = ["created_at TEXT", "updated_at TEXT"];
    const expected = {
      schema_migrations: ["version INTEGER PK"],
      users: [ID, "email TEXT NOT NULL DEFAULT ''", ...TS],
      category_groups: [ID, "name TEXT NOT NULL", "position INTEGER NOT NULL DEFAULT 0", ...TS],
      budgets: [
        ID,
        "user_id INTEGER NOT NULL -> users(id)",
        "month TEXT NOT NULL",
        "total_income REAL NOT NULL DEFAULT 0.0",
        ...TS,
      ],
      budget_categories: [
        ID,
        "budget_id INTEGER NOT NULL -> budgets(id)",
        "category_group_id INTEGER NOT NULL -> category_groups(id)",
        "name TEXT NOT NULL",
        "emoji TEXT",
        "planned_amount REAL NOT NULL DEFAULT 0.0",
        ...TS,
      ],
      plaid_items: [
        ID,
        "user_id INTEGER NOT NULL -> users(id)",
        "access_token TEXT",
        "item_id TEXT",
        "institution_id TEXT",
        "institution_name TEXT",
        "cursor TEXT",
        "proxy_external_id TEXT",
        ...TS,
      ],
      accounts: [
        ID,
        "plaid_item_id INTEGER NOT NULL -> plaid_items(id)",
        "plaid_account_id TEXT NOT NULL",
        "name TEXT",
        "official_name TEXT",
        "mask TEXT",
        "account_type TEXT",
        "subtype TEXT",
        "available_balance REAL",
        "current_balance REAL",
        ...TS,
      ],
      transactions: [
        ID,
        "account_id INTEGER NOT NULL -> accounts(id)",
        "budget_category_id INTEGER -> budget_categories(id)",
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
        ...TS,
        "original_date TEXT",
      ],
      transaction_splits: [
        ID,
        "transaction_id INTEGER NOT NULL -> transactions(id)",
        "budget_category_id INTEGER NOT NULL -> budget_categories(id)",
        "amount REAL NOT NULL",
        ...TS,
      ],
      sinking_funds: [
        ID,
        "user_id INTEGER NOT NULL -> users(id)",
        "name TEXT NOT NULL",
        "emoji TEXT",
        "goal_amount REAL NOT NULL DEFAULT 0.0",
        "current_amount REAL NOT NULL DEFAULT 0.0",
        "target_date TEXT",
        "notes TEXT",
        ...TS,
      ],
      merchant_rules: [
        ID,
        "user_id INTEGER NOT NULL -> users(id)",
        "budget_category_id INTEGER NOT NULL -> budget_categories(id)",
        "pattern TEXT",
        ...TS,
      ],
      statement_accounts: [
        ID,
        "source_key TEXT NOT NULL",
        "account_id INTEGER NOT NULL -> accounts(id)",
        ...TS,
      ],
      csv_mappings: [
        ID,
        "account_id INTEGER NOT NULL -> accounts(id)",
        "mapping TEXT NOT NULL",
        ...TS,
      ],
    };
    const indexes = [
      "index_accounts_on_plaid_account_id accounts(plaid_account_id) UNIQUE",
      "index_budget_categories_on_budget_id budget_categories(budget_id)",
      "index_budgets_on_user_id_and_month budgets(user_id, month) UNIQUE",
      "index_category_groups_on_position category_groups(position)",
      "index_csv_mappings_on_account_id csv_mappings(account_id) UNIQUE",
      "index_statement_accounts_on_source_key statement_accounts(source_key) UNIQUE",
      "index_transaction_splits_on_budget_category_id transaction_splits(budget_category_id)",
      "index_transaction_splits_on_transaction_id transaction_splits(transaction_id)",
      "index_transactions_on_budget_category_id transactions(budget_category_id) " +
        "WHERE budget_category_id IS NOT NULL",
      "index_transactions_on_date transactions(date)",
      "index_transactions_on_deleted_at transactions(deleted_at)",
      "index_transactions_on_name_and_merchant_name transactions(name, merchant_name, deleted_at)",
      "index_transactions_on_plaid_transaction_id transactions(plaid_transaction_id) UNIQUE " +
        "WHERE plaid_transaction_id IS NOT NULL",
      "index_transactions_unassigned_live transactions(deleted_at) WHERE deleted_at IS NULL " +
        "AND budget_category_id IS NULL AND is_income = 0 AND untracked = 0",
      "index_transactions_unassigned_on_date transactions(date, id, deleted_at) " +
        "WHERE budget_category_id IS NULL AND is_income = 0 AND untracked = 0",
      "index_users_on_email users(email) UNIQUE",
    ];

    // A new database and one restored at 18 and brought forward end alike.
    for (const start of [() => freshDatabase({ migrate: false }), () => databaseAt18()]) {
      const { page, db } = await start();
      await migrate(page, t);
      for (const [table, columnsOfTable] of Object.entries(expected)) {
        const keys = new Map(
          (await db.dbExec(`PRAGMA foreign_key_list(${table})`)).map((k) => [
            k.from,
            ` -> ${k.table}(${k.to})`,
          ]),
        );
        const described = (await db.dbExec(`PRAGMA table_info(${table})`)).map(
          (c) =>
            `${c.name} ${c.type}${c.notnull ? " NOT NULL" : ""}` +
            `${c.dflt_value === null ? "" : ` DEFAULT ${c.dflt_value}`}${c.pk ? " PK" : ""}` +
            (keys.get(c.name) ?? ""),
        );
        assert.deepEqual(described, columnsOfTable, table);
        const [{ sql }] = await db.dbExec(
          "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
          [table],
        );
        if (table !== "schema_migrations") {
          assert.match(sql, /\bid INTEGER PRIMARY KEY AUTOINCREMENT\b/, table);
        }
      }
      const found = [];
      for (const { name, tbl_name: table, sql } of await db.dbExec(
        "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name",
      )) {
        const [index] = (await db.dbExec(`PRAGMA index_list(${table})`)).filter(
          (i) => i.name === name,
        );
        const cols = (await db.dbExec(`PRAGMA index_info(${name})`)).map((c) => c.name);
        const where = / WHERE (.+)$/.exec(sql);
        found.push(
          `${name} ${table}(${cols.join(", ")})${index.unique ? " UNIQUE" : ""}` +
            (where ? ` WHERE ${where[1]}` : ""),
        );
      }
      assert.deepEqual(found, indexes);
    }
  });

  test("brings a database at 18 forward, 20 before 19", async (t) => {
    const { page, db } = await databaseAt18();
    await migrate(page, t);
    assert.deepEqual(batchedVersions().slice(0, 2), [20, 19]);
    assert.ok((await columns(db, "transactions")).includes("original_date"));
  });

  test("runs nothing on a current database and counts the same before and after", async (t) => {
    const { page, db } = await freshDatabase();
    await db.dbRun(
      "INSERT INTO transactions (account_id, amount, date) VALUES (1, 5, '2024-05-01')",
    );
    hostDouble.calls = [];
    const logs = await migrate(page, t);
    assert.deepEqual(batchedVersions(), []);
    assert.deepEqual(logs, [
      ["[migrations]", "transactions before migrations:", 1],
      ["[migrations]", "transactions after migrations:", 1],
    ]);
  });

  test("removes duplicate bank rows, keeping the first, hand entries and deleted rows", async (t) => {
    const row = (id, plaidId, name, deletedAt = null, accountId = 1, amount = 12.5) =>
      `INSERT INTO transactions (id, account_id, plaid_transaction_id, name, amount, date, deleted_at)
       VALUES (${id}, ${accountId}, ${plaidId ? `'${plaidId}'` : "NULL"}, ${name ? `'${name}'` : "NULL"},
               ${amount}, '2024-05-03', ${deletedAt ? `'${deletedAt}'` : "NULL"})`;
    const { page, db } = await databaseAt18([
      row(1, "p1", "Coffee"),
      row(2, "p2", "Coffee"), // duplicate of 1: goes
      row(3, null, "Coffee"), // hand-entered twin: stays
      row(4, "p4", "Coffee", "2024-05-04T00:00:00.000Z"), // deleted twin: stays
      row(5, "p5", null), // NULL names group together
      row(6, "p6", null), // duplicate of 5: goes
      row(7, "p7", "Coffee", null, 2), // other account: stays
      row(8, "p8", "Coffee", null, 1, 13), // other amount: stays
    ]);
    await migrate(page, t);
    const ids = (await db.dbExec("SELECT id FROM transactions ORDER BY id")).map((r) => r.id);
    assert.deepEqual(ids, [1, 3, 4, 5, 7, 8]);
  });

  test("a migration cut short leaves a database that starts on the next try", async (t) => {
    // The record of 20 fails after its column was added: both must roll back.
    const { page, db } = await databaseAt18([
      `CREATE TRIGGER cut_short BEFORE INSERT ON schema_migrations WHEN NEW.version = 20
       BEGIN SELECT RAISE(ABORT, 'power lost'); END`,
    ]);
    const { runMigrations } = await page.import("js/migrations.js");
    t.mock.method(console, "info", () => {});
    await assert.rejects(runMigrations(), /power lost/);
    assert.ok(!(await columns(db, "transactions")).includes("original_date"));
    assert.ok(!(await versions(db)).includes(20));

    await db.dbRun("DROP TRIGGER cut_short");
    const next = newPage();
    await (await next.import("js/db.js")).initDb();
    await (await next.import("js/migrations.js")).runMigrations();
    assert.equal((await versions(db)).length, 31);
  });
});
