// Writes a migrated database with the benchmark's data set to the path given:
//   node --import ./client/test/support/register.mjs bench/budget/make-db.mjs OUT.db
// Five years of data: 10 accounts, 10 groups, 60 categories a month and
// 100,000 transactions (see ../scale/fill.sql).
import { copyFileSync } from "node:fs";
import { hostDouble } from "../../client/test/support/host-bindings-double.mjs";
import { dataSetSql } from "../lib.mjs";

const out = process.argv[2];
if (!out) {
  console.error("usage: make-db.mjs OUT.db");
  process.exit(2);
}
const { initDb, dbRun } = await import("../../client/public/js/db.js");
const { runMigrations } = await import("../../client/public/js/migrations.js");
console.info = () => {};
await initDb();
await runMigrations();
hostDouble.database().exec(dataSetSql({ start: 2020, months: 60, count: 100000 }));
await dbRun("SELECT 1");
copyFileSync(`${hostDouble.dir}/quenfold.db`, out);
