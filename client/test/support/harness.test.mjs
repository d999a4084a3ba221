// The test harness itself: the double behaves like the host where the client
// depends on it, and client modules resolve through the import map.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { hostDouble, SqlDatabase, join } from "./host-bindings-double.mjs";
import { newPage } from "./page.mjs";

test("database handles survive reloads and mirror writes to disk", async () => {
  hostDouble.reset();
  const db = await SqlDatabase.load("sqlite:quenfold.db");
  await db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
  const r = await db.execute("INSERT INTO t (v) VALUES (?)", ["a"]);
  assert.deepEqual(r, { rowsAffected: 1, lastInsertId: 1 });
  const again = await SqlDatabase.load("sqlite:quenfold.db");
  assert.deepEqual(await again.select("SELECT * FROM t", []), [{ id: 1, v: "a" }]);
  const file = await join(hostDouble.dir, "quenfold.db");
  assert.equal(readFileSync(file).subarray(0, 15).toString(), "SQLite format 3");
});

test("a batch is all or nothing", async () => {
  hostDouble.reset();
  const db = await SqlDatabase.load("sqlite:quenfold.db");
  await db.execute("CREATE TABLE t (v TEXT NOT NULL)");
  await assert.rejects(
    db.executeBatch([
      { sql: "INSERT INTO t (v) VALUES (?)", bind: ["kept?"] },
      { sql: "INSERT INTO t (v) VALUES (NULL)" },
    ]),
    /NOT NULL/,
  );
  assert.deepEqual(await db.select("SELECT * FROM t"), []);
});

test("VACUUM INTO writes a snapshot file and refuses an existing target", async () => {
  hostDouble.reset();
  const db = await SqlDatabase.load("sqlite:quenfold.db");
  await db.execute("CREATE TABLE t (v)");
  const target = await join(hostDouble.dir, "it's.db");
  await db.execute(`VACUUM INTO '${target.replaceAll("'", "''")}'`);
  assert.ok(existsSync(target));
  await assert.rejects(
    db.execute(`VACUUM INTO '${target.replaceAll("'", "''")}'`),
    /already exists/,
  );
});

test("client modules load per page with the double in place of the host", async () => {
  const a = newPage();
  const b = newPage();
  const bindingsA = await a.import("js/host-bindings.js");
  const bindingsB = await b.import("js/host-bindings.js");
  assert.equal(bindingsA.hostDouble, hostDouble);
  assert.equal(bindingsB.hostDouble, hostDouble);
  const { Application } = await import("@hotwired/stimulus");
  assert.equal(typeof Application.start, "function");
});
