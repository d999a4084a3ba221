// Shortcuts for tests that need the storage adapter on a clean host.
//
//   const { page, db } = await freshDatabase();        // migrated, empty
//   await db.dbRun("INSERT INTO ...", [...]);
//   const { Budget } = await page.import("js/mvc/models/budget.js");
import { createRequire } from "node:module";
import { hostDouble } from "./host-bindings-double.mjs";
import { newPage } from "./page.mjs";

const require = createRequire(import.meta.url);
const SQL = await require("sql.js")();

// A fresh application-data directory and a page whose database is open (and
// migrated unless migrate is false).
export async function freshDatabase({ migrate = true } = {}) {
  hostDouble.reset();
  const page = newPage();
  const db = await page.import("js/db.js");
  await db.initDb();
  if (migrate) await (await page.import("js/migrations.js")).runMigrations();
  return { page, db };
}

// The bytes of a SQLite database file built by the given statements.
export function sqliteFile(statements = []) {
  const db = new SQL.Database();
  try {
    for (const sql of statements) db.run(sql);
    return db.export();
  } finally {
    db.close();
  }
}

// Rows of a query on such bytes, to look inside a file the client wrote.
export function queryFile(bytes, sql) {
  const db = new SQL.Database(bytes);
  try {
    const [result] = db.exec(sql);
    return result ? result.values : [];
  } finally {
    db.close();
  }
}
