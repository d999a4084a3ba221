// The reload after an import whose file is not a database of ours.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { installDom, settle, uninstallDom } from "../support/dom.mjs";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { freshDatabase } from "../support/fresh.mjs";
import { newPage } from "../support/page.mjs";

after(uninstallDom);

async function startPage(path) {
  const page = newPage();
  const { initDb } = await page.import("js/db.js");
  await initDb();
  await (await page.import("js/migrations.js")).runMigrations();
  const { shell } = await page.import("js/mvc/views/layouts/shell.js");
  document.body.innerHTML = shell(path);
  (await page.import("js/router.js")).initRouter();
  return page;
}

async function until(probe) {
  for (let i = 0; i < 200 && !probe(); i++) await settle(5);
  return probe();
}

test("the first page after a refused import is the data page, saying why", async () => {
  const { db } = await freshDatabase();
  await db.dbRun("INSERT INTO sinking_funds (user_id, name) VALUES (1, 'Kept')");
  installDom({ url: "http://app.test/" });
  writeFileSync(join(hostDouble.dir, "pending_import.db"), "not a database at all".repeat(50));
  sessionStorage.setItem("tvn_import_reload", "1");

  const page = await startPage("/");
  const status = await until(() => document.getElementById("data-import-status"));
  assert.equal(window.location.pathname, "/data");
  assert.match(
    status.textContent,
    /^The imported file was not used and your earlier data was kept: /,
  );
  const { dbExec } = await page.import("js/db.js");
  assert.deepEqual(await dbExec("SELECT name FROM sinking_funds"), [{ name: "Kept" }]);

  // Told once: the next visit of the data page is quiet, the dashboard normal.
  const { navigate } = await page.import("js/router.js");
  navigate("/");
  await until(() => document.getElementById("main-content").textContent.includes("No budget"));
  navigate("/data");
  await until(() => document.getElementById("data-import-status"));
  assert.equal(document.getElementById("data-import-status").textContent, "");
});
