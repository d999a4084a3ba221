// Prints, as JSON, the SQL statements (binds filled in) that each measured
// page runs against the given database, by drawing the pages in a DOM over
// the host double:
//   node --import ./client/test/support/register.mjs bench/budget/capture-sql.mjs DB
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import { hostDouble } from "../../client/test/support/host-bindings-double.mjs";
import { openApp } from "../../client/test/pages/app.mjs";
import { PAGES } from "./pages.mjs";
import { inlineBinds } from "../lib.mjs";

console.info = () => {};
copyFileSync(process.argv[2], join(hostDouble.dir, "quenfold.db"));
const { initDb } = await import("../../client/public/js/db.js");
await initDb();

const reads = () =>
  hostDouble.calls
    .filter((c) => c.op === "select" || c.op === "execute")
    .map((c) => inlineBinds(c.args[0], c.args[1]));

const captured = {};
for (const page of PAGES) {
  const app = await openApp(page.path);
  await app.until(() => document.querySelector(page.drawn), page.path);
  if (page.scroll) {
    hostDouble.calls = [];
    const list = document.getElementById("transactions-list");
    const before = list.children.length;
    app.dom.intersect(document.getElementById("scroll-sentinel"));
    await app.until(() => list.children.length > before, "a second page");
  } else {
    // Draw again with the statements recorded from the dispatch on.
    hostDouble.calls = [];
    app.navigate(page.path);
    await app.until(() => hostDouble.calls.length && document.querySelector(page.drawn));
    await new Promise((r) => setTimeout(r, 50));
  }
  captured[page.name] = reads();
  app.close();
}
process.stdout.write(JSON.stringify(captured, null, 2));
