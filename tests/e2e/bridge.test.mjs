import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { after, before, test } from "node:test";

import { startApp } from "./support/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("a page runs SQL through host-bindings against a file in the application-data directory", async () => {
  const r = await app.call(`(async () => {
    const db = await h.SqlDatabase.load("sqlite:bridge.db");
    await db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL)");
    const first = await db.execute("INSERT INTO t (name, amount) VALUES (?, ?)", ["café", 12.5]);
    const second = await db.execute("INSERT INTO t (name, amount) VALUES (?, ?)", [null, 3]);
    const rows = await db.select("SELECT id, name, amount FROM t ORDER BY id");
    const batch = await db.executeBatch([
      { sql: "UPDATE t SET amount = amount + 1", bind: [] },
      { sql: "INSERT INTO t (name) VALUES (?)", bind: ["x"] },
    ]);
    let failure = null;
    try { await db.select("SELECT * FROM missing"); } catch (e) { failure = e.message; }
    return { first, second, rows, batch, failure };
  })()`);
  assert.equal(r.ok, true, r.error);
  assert.deepEqual(r.value.first, { rowsAffected: 1, lastInsertId: 1 });
  assert.deepEqual(r.value.second, { rowsAffected: 1, lastInsertId: 2 });
  assert.deepEqual(r.value.rows, [
    { id: 1, name: "café", amount: 12.5 },
    { id: 2, name: null, amount: 3 },
  ]);
  assert.deepEqual(r.value.batch, [
    { rowsAffected: 2, lastInsertId: 2 },
    { rowsAffected: 1, lastInsertId: 3 },
  ]);
  assert.equal(r.value.failure, "sql.select: no such table: missing");
  assert.ok(app.appDataFileExists("bridge.db"));
});

test("a large result arrives whole", async () => {
  const r = await app.call(`(async () => {
    const db = await h.SqlDatabase.load("sqlite:quenfold.db");
    const rows = await db.select(\`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
      SELECT i, 'payee ' || i || ' ✓' AS name FROM n\`);
    return { count: rows.length, last: rows[rows.length - 1], sum: rows.reduce((s, r) => s + r.i, 0) };
  })()`);
  assert.equal(r.ok, true, r.error);
  assert.deepEqual(r.value, {
    count: 20000,
    last: { i: 20000, name: "payee 20000 ✓" },
    sum: 200010000,
  });
});

test("a failing batch rolls back every statement and rejects with SQLite's message", async () => {
  const r = await app.call(`(async () => {
    const db = await h.SqlDatabase.load("sqlite:batch.db");
    await db.execute("CREATE TABLE u (id INTEGER PRIMARY KEY, code TEXT UNIQUE)");
    let failure = null;
    try {
      await db.executeBatch([
        { sql: "INSERT INTO u (code) VALUES (?)", bind: ["a"] },
        { sql: "INSERT INTO u (code) VALUES (?)", bind: ["a"] },
      ]);
    } catch (e) { failure = e.message; }
    const rows = await db.select("SELECT count(*) AS n FROM u");
    return { failure, n: rows[0].n };
  })()`);
  assert.equal(r.ok, true, r.error);
  assert.equal(r.value.failure, "sql.execute_batch: UNIQUE constraint failed: u.code");
  assert.equal(r.value.n, 0);
});

test("files round-trip bytes, keep an owner-only mode across rename, and stay confined", async () => {
  const r = await app.call(
    `(async () => {
      const dir = await h.appDataDir();
      const tmp = await h.join(dir, "auth.json.tmp");
      const dest = await h.join(dir, "auth.json");
      await h.mkdir(dir, { recursive: true });
      await h.writeFile(tmp, new Uint8Array([0, 1, 2, 250, 255]), { mode: 0o600 });
      await h.rename(tmp, dest);
      const bytes = Array.from(await h.readFile(dest));
      const before = await h.exists(tmp);
      const outside = await h.readFile("/etc/hostname").then(() => "read", (e) => e.message);
      const dotdot = await h.exists(dir + "/../../../../etc/passwd").then(String, (e) => e.message);
      return { dir, bytes, before, outside, dotdot };
    })()`,
  );
  assert.equal(r.ok, true, r.error);
  assert.equal(r.value.dir, app.dirs.appData);
  assert.deepEqual(r.value.bytes, [0, 1, 2, 250, 255]);
  assert.equal(r.value.before, false);
  assert.equal(statSync(app.appDataPath("auth.json")).mode & 0o777, 0o600);
  assert.match(r.value.outside, /^fs\.read_file: path is outside the application's directories/);
  assert.match(r.value.dotdot, /^fs\.exists: path is outside the application's directories/);
});
