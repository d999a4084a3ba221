// Export of the database as a download, and import of a backup through the
// file chooser and the reload that applies it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { query, sql, textOf, visit, waitForShell, stopApp } from "./support/page_helpers.mjs";

let app;
before(async () => {
  app = await startSignedIn();
  await sql(app, [
    ["INSERT INTO sinking_funds (user_id, name, current_amount) VALUES (1, 'Before backup', 42)"],
  ]);
});
after(() => stopApp(app));

const session = () => app.session;
const fundNames = async () =>
  (await query(app, "SELECT name FROM sinking_funds")).map((f) => f.name);
const downloads = () => readdirSync(app.dirs.downloads).filter((n) => !n.endsWith(".wkdownload"));
let backup;

// Chooses the file, imports it and waits for the reload that applies it.
async function importFile(path) {
  await visit(app, "/data", "#data-import-btn");
  assert.equal(
    await session().property(await session().find("#data-import-btn"), "disabled"),
    true,
  );
  await session().type(await session().find("#data-file-input"), path);
  await waitFor(async () => (await textOf(app, "#data-file-name")) !== "No file chosen");
  await session().execute("window.beforeImport = true;");
  await session().click(await session().find("#data-import-btn"));
  await waitFor(() => session().execute("return window.beforeImport === undefined"), {
    message: "the reload",
  });
  await waitForShell(app);
}

test("export downloads a database that SQLite finds intact", async () => {
  await visit(app, "/data", "#data-download-btn");
  await session().click(await session().find("#data-download-btn"));
  await waitFor(() => downloads().includes("quenfold.sqlite3"), { message: "the download" });
  backup = join(app.dirs.downloads, "quenfold.sqlite3");
  await waitFor(() => {
    try {
      return (
        execFileSync("sqlite3", [backup, "PRAGMA integrity_check"], { encoding: "utf8" }).trim() ===
        "ok"
      );
    } catch {
      return false;
    }
  });
  const names = execFileSync("sqlite3", [backup, "SELECT name FROM sinking_funds"], {
    encoding: "utf8",
  });
  assert.equal(names.trim(), "Before backup");
  assert.equal(await textOf(app, "#data-download-btn"), "DOWNLOAD QUENFOLD.SQLITE3");
  assert.deepEqual(
    readdirSync(app.dirs.appData).filter((n) => n.startsWith("export-")),
    [],
  );
});

test("importing the backup brings its data back after the reload, still signed in", async () => {
  await sql(app, [
    ["DELETE FROM sinking_funds"],
    ["INSERT INTO sinking_funds (user_id, name) VALUES (1, 'After backup')"],
  ]);
  await importFile(backup);
  assert.equal(await session().url(), "quenfold-app://localhost/");
  assert.deepEqual(await fundNames(), ["Before backup"]);
  assert.equal(app.appDataFileExists("pending_import.db"), false);
  await visit(app, "/sinking_funds", "#sinking_fund_1");
  assert.match(await textOf(app, "#sinking_fund_1"), /BEFORE BACKUP/);
});

test("a file that is not a database is refused at the reload and the user is told", async () => {
  const notes = join(app.dirs.home, "notes.sqlite3");
  writeFileSync(notes, "These are my notes, not a database.\n".repeat(20));
  await importFile(notes);
  await waitFor(async () => (await session().url()).endsWith("/data"), {
    message: "the data page",
  });
  await waitForShell(app);
  await waitFor(async () => (await textOf(app, "#data-import-status")) ?? "");
  assert.match(
    await textOf(app, "#data-import-status"),
    /^The imported file was not used and your earlier data was kept: /,
  );
  assert.deepEqual(await fundNames(), ["Before backup"]);
});

test("a snapshot left behind by a killed export is gone after the next start", async () => {
  const leftover = "export-1765843200000-4fzyo82mvyr.db";
  writeFileSync(app.appDataPath(leftover), readFileSync(backup));
  await app.restart();
  await waitForShell(app);
  assert.equal(app.appDataFileExists(leftover), false);
  assert.deepEqual(await fundNames(), ["Before backup"]);
});
