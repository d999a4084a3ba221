// Looks at a database file the way a careful reader would after a crash:
// with the sqlite3 tool, never through the program.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";

// Rows of `sql` as objects; throws with SQLite's message.
export function rows(file, sql) {
  const out = execFileSync("sqlite3", ["-json", file, sql], { encoding: "utf8" }).trim();
  return out ? JSON.parse(out) : [];
}

export function integrity(file) {
  try {
    const [row] = rows(file, "PRAGMA integrity_check");
    return row ? Object.values(row)[0] : "no answer";
  } catch (error) {
    return `unreadable: ${error.message.split("\n")[0]}`;
  }
}

// Kinds of dangling references ("table -> parent"); the schema declares
// foreign keys without enforcing them, so only new kinds count.
export function danglingKinds(file) {
  try {
    return new Set(rows(file, "PRAGMA foreign_key_check").map((r) => `${r.table}->${r.parent}`));
  } catch {
    return new Set();
  }
}

const TABLE_OF_VERSION = {
  1: "schema_migrations",
  2: "users",
  4: "category_groups",
  6: "budgets",
  8: "budget_categories",
  9: "plaid_items",
  10: "accounts",
  12: "transactions",
  16: "transaction_splits",
  17: "sinking_funds",
  18: "merchant_rules",
};

// Problems where the recorded migrations and the tables disagree: a version
// recorded without its effect, or an effect present without its version.
export function schemaDisagreements(file) {
  if (!existsSync(file)) return [];
  const problems = [];
  const tables = new Set(
    rows(file, "SELECT name FROM sqlite_master WHERE type = 'table'").map((r) => r.name),
  );
  if (!tables.has("schema_migrations")) return tables.size ? ["tables without a history"] : [];
  const versions = new Set(
    rows(file, "SELECT version FROM schema_migrations").map((r) => r.version),
  );
  for (const [version, table] of Object.entries(TABLE_OF_VERSION)) {
    if (versions.has(Number(version)) && !tables.has(table)) {
      problems.push(`version ${version} recorded without ${table}`);
    }
  }
  if (tables.has("transactions")) {
    const columns = rows(file, "PRAGMA table_info(transactions)").map((c) => c.name);
    const hasColumn = columns.includes("original_date");
    if (hasColumn !== versions.has(20)) {
      problems.push(
        `original_date ${hasColumn ? "added" : "missing"} with version 20 ${versions.has(20) ? "recorded" : "unrecorded"}`,
      );
    }
  }
  return problems;
}
