// Backups through the real host: a staged import replaces the data at the
// next start, and a staged file that is not one of ours changes nothing.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp, waitFor } from "./support/app.mjs";

let app;
const shellDrawn = () =>
  waitFor(() => app.session.execute("return Boolean(document.getElementById('app-nav'))"), {
    message: "the shell",
  });
const db = async (body) => {
  const result = await app.session.evaluate(`import("/js/db.js").then((db) => ${body})`);
  assert.equal(result.ok, true, result.error);
  return result.value;
};
const groups = () =>
  db(
    `db.dbExec("SELECT name FROM category_groups ORDER BY id").then((rows) => rows.map((r) => r.name))`,
  );
// A full page load, which runs the boot sequence (and so the swap) again.
const reload = async () => {
  await app.session.execute("window.oldPage = true; location.reload()");
  await waitFor(
    () =>
      app.session.execute("return !window.oldPage && Boolean(document.getElementById('app-nav'))"),
    { message: "the reloaded shell" },
  );
};

before(async () => {
  app = await startApp();
  await shellDrawn();
});
after(() => app?.stop());

test("a staged backup replaces the data at the next start", async () => {
  await db(`db.dbRun("INSERT INTO category_groups (name) VALUES (?)", ["Before"])`);
  await db(`db.dbExport().then((bytes) => { window.backup = bytes; })`);
  await db(`db.dbRun("INSERT INTO category_groups (name) VALUES (?)", ["After"])`);
  assert.deepEqual(await groups(), ["Before", "After"]);

  await db(`db.stageImport(window.backup)`);
  await reload();
  assert.deepEqual(await groups(), ["Before"]);
  assert.equal(app.appDataFileExists("pending_import.db"), false);
  assert.equal(app.appDataFileExists("quenfold.previous.db"), false);
  assert.equal(await db(`db.takeRejectedImport()`), null);
});

test("a staged file that is not a backup is set aside and the data stays", async () => {
  await db(`db.stageImport(new TextEncoder().encode("not a backup ".repeat(400)))`);
  await reload();
  assert.deepEqual(await groups(), ["Before"]);
  assert.equal(app.appDataFileExists("pending_import.db"), false);
  assert.equal(app.appDataFileExists("pending_import.rejected.db"), true);
  const rejected = await db(`db.takeRejectedImport()`);
  assert.equal(rejected.path, app.appDataPath("pending_import.rejected.db"));
  assert.ok(rejected.message.length > 0);
});
