// Prints the path of a migrated database holding the benchmark's data set of
// the given size, made once and kept under BUILD_DIR/bench-data until the
// schema or the data set's recipe changes:
//   node --import ./client/test/support/register.mjs bench/scale/make-db.mjs 100000
//
// 100,000 transactions span five years (2020–2024, 60 months of budgets),
// 1,000,000 span forty (1985–2024, 480 months); both with 60 categories a
// month in 10 groups, 10 accounts, one split transaction in two hundred,
// income, transfers, deleted rows and six sinking funds. The last month of
// the history is moved to the current month (bench/funds/current_month.sql).
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { hostDouble } from "../../client/test/support/host-bindings-double.mjs";
import { dataSetSql } from "../lib.mjs";

const SETS = {
  100000: { start: 2020, months: 60 },
  1000000: { start: 1985, months: 480 },
};
const count = Number(process.argv[2]);
const set = SETS[count];
if (!set) {
  console.error(`usage: make-db.mjs ${Object.keys(SETS).join("|")}`);
  process.exit(2);
}

const root = resolve(import.meta.dirname, "../..");
const recipe = [
  "client/public/js/migrations.js",
  "bench/scale/fill.sql",
  "bench/scale/make-db.mjs",
  "bench/lib.mjs",
  "bench/funds/current_month.sql",
].map((p) => readFileSync(join(root, p)));
const hash = createHash("sha256");
for (const part of recipe) hash.update(part);
// The current month is part of the data set.
hash.update(new Date().toISOString().slice(0, 7));
const dir = resolve(root, process.env.QUENFOLD_BUILD_DIR ?? "build", "bench-data");
const out = join(dir, `transactions-${count}-${hash.digest("hex").slice(0, 12)}.db`);

if (!existsSync(out)) {
  console.info = () => {};
  const { initDb, dbRun } = await import("../../client/public/js/db.js");
  const { MIGRATIONS, runMigrations } = await import("../../client/public/js/migrations.js");
  await initDb();
  await runMigrations();
  await dbRun("SELECT 1");
  mkdirSync(dir, { recursive: true });
  // Older data sets of this size are of no more use.
  for (const old of execFileSync("ls", [dir], { encoding: "utf8" }).split("\n")) {
    if (old.startsWith(`transactions-${count}-`)) rmSync(join(dir, old), { force: true });
  }
  const partial = `${out}.partial`;
  copyFileSync(join(hostDouble.dir, "quenfold.db"), partial);
  execFileSync("sqlite3", [partial], { input: dataSetSql({ ...set, count }) });
  // The migrations the test double's SQLite cannot run (the full-text index)
  // go in after the data, through the system's SQLite as the program would.
  const applied = execFileSync("sqlite3", [partial, "SELECT version FROM schema_migrations"], {
    encoding: "utf8",
  }).split("\n");
  const pending = MIGRATIONS.filter((m) => !applied.includes(String(m.version)));
  execFileSync("sqlite3", [partial], {
    input: pending
      .map(
        ({ version, sql }) =>
          `BEGIN;\n${sql};\nINSERT INTO schema_migrations (version) VALUES (${version});\nCOMMIT;\n`,
      )
      .join(""),
  });
  execFileSync("sqlite3", [partial], {
    input: readFileSync(join(root, "bench/funds/current_month.sql")),
  });
  renameSync(partial, out);
}
process.stdout.write(`${out}\n`);
