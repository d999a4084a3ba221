// A fresh, migrated database behind a new page load of the client.
import { hostDouble } from "./support/host-bindings-double.mjs";
import { newPage } from "./support/page.mjs";

export async function freshDatabase() {
  hostDouble.reset();
  const page = newPage();
  const { initDb, dbExec, dbRun } = await page.import("js/db.js");
  const { runMigrations } = await page.import("js/migrations.js");
  await initDb();
  await runMigrations();
  return { page, dbExec, dbRun };
}
