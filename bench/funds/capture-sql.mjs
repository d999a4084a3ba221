// Prints, as JSON, the SQL statements (binds filled in) that each measured
// page runs against the given database, by drawing the pages in a DOM over
// the host double:
//   node --import ./client/test/support/register.mjs bench/funds/capture-sql.mjs DB
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import { hostDouble } from "../../client/test/support/host-bindings-double.mjs";
import { openApp } from "../../client/test/pages/app.mjs";
import { PAGES } from "./pages.mjs";
import { inlineBinds } from "../lib.mjs";

console.info = () => {};
copyFileSync(process.argv[2], join(hostDouble.dir, "quenfold.db"));
await (await import("../../client/public/js/db.js")).initDb();

const captured = {};
for (const page of PAGES) {
  const app = await openApp("/data");
  await app.until(() => document.getElementById("data-import-btn"));
  hostDouble.calls = [];
  app.navigate(page.path);
  await app.until(() => document.querySelector(page.drawn), page.path);
  await new Promise((r) => setTimeout(r, 50));
  captured[page.name] = hostDouble.calls
    .filter((c) => c.op === "select")
    .map((c) => inlineBinds(c.args[0], c.args[1]));
  app.close();
}
process.stdout.write(JSON.stringify(captured, null, 2));
