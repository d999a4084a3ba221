import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostDouble, SqlDatabase } from "./support/host-bindings-double.mjs";
import { newPage } from "./support/page.mjs";
import { freshDatabase, queryFile, sqliteFile } from "./support/fresh.mjs";

const { exportFileName, vacuumIntoStatement } = await newPage().import("js/db-desktop.js");
const { MIGRATIONS } = await newPage().import("js/migrations.js");

const backup = (label) =>
  sqliteFile([
    "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY)",
    "INSERT INTO schema_migrations VALUES (1)",
    "CREATE TABLE notes (v TEXT)",
    `INSERT INTO notes VALUES ('${label}')`,
  ]);

async function pageWithNotes(label) {
  const { page, db } = await freshDatabase({ migrate: false });
  await db.dbRun("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY)");
  await db.dbRun("CREATE TABLE notes (v TEXT)");
  await db.dbRun("INSERT INTO notes VALUES (?)", [label]);
  return { page, db };
}

async function reload() {
  const page = newPage();
  const db = await page.import("js/db.js");
  await db.initDb();
  return db;
}

const closeAll = () => SqlDatabase.get("sqlite:quenfold.db").close();
const files = () => readdirSync(hostDouble.dir).sort();

describe("statement results", () => {
  test("dbRun reports its own statement's id and row count; nothing is answered locally", async () => {
    const { db } = await freshDatabase({ migrate: false });
    await db.dbRun("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
    assert.deepEqual(await db.dbRun("INSERT INTO t (v) VALUES (?)", ["a"]), {
      rowsAffected: 1,
      lastInsertId: 1,
    });
    // Two inserts issued together each learn their own id.
    const [b, c] = await Promise.all([
      db.dbRun("INSERT INTO t (v) VALUES (?)", ["b"]),
      db.dbRun("INSERT INTO t (v) VALUES (?)", ["c"]),
    ]);
    assert.deepEqual(
      [b.lastInsertId, c.lastInsertId].sort(),
      (await db.dbExec("SELECT id FROM t WHERE v IN ('b', 'c') ORDER BY v")).map((r) => r.id),
    );
    assert.equal((await db.dbRun("UPDATE t SET v = 'z'")).rowsAffected, 3);

    const selects = hostDouble.calls.filter((c) => c.op === "select").length;
    await db.dbExec("SELECT last_insert_rowid() AS id");
    assert.equal(hostDouble.calls.filter((c) => c.op === "select").length, selects + 1);
  });

  test("a batch reports each statement", async () => {
    const { db } = await freshDatabase({ migrate: false });
    await db.dbRun("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
    const results = await db.dbBatch([
      { sql: "INSERT INTO t (v) VALUES (?)", bind: ["a"] },
      { sql: "INSERT INTO t (v) VALUES (?)", bind: ["b"] },
    ]);
    assert.deepEqual(
      results.map((r) => r.lastInsertId),
      [1, 2],
    );
  });
});

describe("export", () => {
  test("names snapshots by time and base-36 digits, and doubles quotes", () => {
    assert.equal(exportFileName(1700000000000, 0.5), "export-1700000000000-i.db");
    assert.equal(vacuumIntoStatement("/home/o'neil/x.db"), "VACUUM INTO '/home/o''neil/x.db'");
  });

  test("returns a consistent backup and leaves no snapshot behind", async () => {
    const { page, db } = await freshDatabase();
    const { MIGRATIONS } = await page.import("js/migrations.js");
    await db.dbRun("INSERT INTO category_groups (name) VALUES (?)", ["Bills"]);
    const before = files();
    const bytes = await db.dbExport();
    assert.deepEqual(queryFile(bytes, "SELECT name FROM category_groups"), [["Bills"]]);
    // Every migration this SQLite can run (it has no full-text module).
    assert.equal(
      queryFile(bytes, "SELECT COUNT(*) FROM schema_migrations")[0][0],
      MIGRATIONS.filter((m) => m.needs !== "fts5").length,
    );
    assert.deepEqual(files(), before);
  });

  test("streams a large snapshot, telling how far it is, up to its end", async () => {
    const { db } = await freshDatabase();
    await db.dbRun("CREATE TABLE padding (b BLOB)");
    const blobs = 4;
    for (let i = 0; i < blobs; i++)
      await db.dbRun("INSERT INTO padding VALUES (randomblob(1000000))");
    const heard = [];
    const bytes = await db.dbExport((done, total) => heard.push([done, total]));
    assert.ok(heard.length >= 3, `pieces: ${heard.length}`);
    assert.ok(heard.every(([, total]) => total === bytes.length));
    assert.ok(heard.every(([done], i) => i === 0 || done > heard[i - 1][0]));
    assert.deepEqual(heard.at(-1), [bytes.length, bytes.length]);
    assert.equal(queryFile(bytes, "SELECT COUNT(*) FROM padding")[0][0], blobs);
    assert.equal(queryFile(bytes, "PRAGMA integrity_check")[0][0], "ok");
  });

  test("removes the snapshot when reading it fails", async () => {
    const { db } = await freshDatabase();
    hostDouble.failNext("readFileUrl", "I/O error");
    await assert.rejects(db.dbExport(), /I\/O error/);
    assert.deepEqual(
      files().filter((f) => f.startsWith("export-")),
      [],
    );
  });

  test("works in a directory whose path holds a single quote", async () => {
    hostDouble.reset({ dirPrefix: "it's-" });
    const db = await reload();
    await db.dbRun("CREATE TABLE t (v)");
    const bytes = await db.dbExport();
    assert.ok(bytes.length > 0);
    assert.ok(hostDouble.dir.includes("'"));
  });
});

describe("staged import", () => {
  test("replaces the live database at the next start and cleans up", async () => {
    const { db } = await pageWithNotes("old");
    await db.stageImport(backup("first").buffer);
    await db.stageImport(backup("second"));
    writeFileSync(join(hostDouble.dir, "quenfold.db-wal"), "");
    writeFileSync(join(hostDouble.dir, "quenfold.db-shm"), "");

    const next = await reload();
    assert.deepEqual(await next.dbExec("SELECT v FROM notes"), [{ v: "second" }]);
    assert.deepEqual(files(), ["quenfold.db"]);
    assert.equal(await next.takeRejectedImport(), null);
  });

  const unusable = [
    [
      "bytes that are not a database",
      new TextEncoder().encode("PK\u0003\u0004 not sqlite at all ".repeat(40)),
    ],
    ["an empty file", new Uint8Array()],
    ["a database without migration history", sqliteFile(["CREATE TABLE notes (v TEXT)"])],
  ];
  for (const [label, bytes] of unusable) {
    test(`refuses ${label}, keeps the data and reports it once`, async () => {
      const { db } = await pageWithNotes("precious");
      await db.stageImport(bytes);

      const next = await reload();
      assert.deepEqual(await next.dbExec("SELECT v FROM notes"), [{ v: "precious" }]);
      assert.deepEqual(files(), ["pending_import.rejected.db", "quenfold.db"]);
      const rejected = await next.takeRejectedImport();
      assert.ok(rejected.message.length > 0);
      assert.equal(rejected.path, join(hostDouble.dir, "pending_import.rejected.db"));
      assert.equal(await next.takeRejectedImport(), null);

      const later = await reload();
      assert.deepEqual(await later.dbExec("SELECT v FROM notes"), [{ v: "precious" }]);
      assert.equal(await later.takeRejectedImport(), null);
    });
  }

  test("puts back the database kept by a swap that was cut short", async () => {
    await pageWithNotes("kept");
    await closeAll();
    renameSync(join(hostDouble.dir, "quenfold.db"), join(hostDouble.dir, "quenfold.previous.db"));
    writeFileSync(join(hostDouble.dir, "pending_import.db"), backup("incoming"));

    const next = await reload();
    assert.deepEqual(await next.dbExec("SELECT v FROM notes"), [{ v: "incoming" }]);
    assert.deepEqual(files(), ["quenfold.db"]);

    // Without a staged file the kept copy is simply the data again.
    await closeAll();
    renameSync(join(hostDouble.dir, "quenfold.db"), join(hostDouble.dir, "quenfold.previous.db"));
    const after = await reload();
    assert.deepEqual(await after.dbExec("SELECT v FROM notes"), [{ v: "incoming" }]);
    assert.ok(!existsSync(join(hostDouble.dir, "quenfold.previous.db")));
  });

  test("a failed swap rename fails the start and keeps both files for another try", async () => {
    const { db } = await pageWithNotes("current");
    await db.stageImport(backup("incoming"));
    hostDouble.failNext("rename", "device busy", (from) => from.endsWith("pending_import.db"));
    const next = await newPage().import("js/db.js");
    await assert.rejects(next.initDb(), /device busy/);
    assert.ok(existsSync(join(hostDouble.dir, "pending_import.db")));
    await closeAll();
    assert.deepEqual(
      queryFile(readFileSync(join(hostDouble.dir, "quenfold.db")), "SELECT v FROM notes"),
      [["current"]],
    );

    const retry = await reload();
    assert.deepEqual(await retry.dbExec("SELECT v FROM notes"), [{ v: "incoming" }]);
  });
});
