// The first filling of the search index, as a start after an upgrade (or the
// import of an older backup) runs it over a history of more than one slice of
// rows: the index ends up holding exactly the rows' names, also when an
// earlier start was cut off half-way and left part of it behind.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSignedIn } from "./support/signed_in.mjs";

const TEXT_INDEX_VERSION = 41;
// More than two slices of the fill, with ids that leave gaps.
const ROWS = 120_003;

let app;
before(async () => {
  app = await startSignedIn();
});
after(() => app?.stop());

async function indexMatchesRows() {
  const [{ rows }] = await app.sql("SELECT COUNT(*) AS rows FROM transactions");
  const [{ indexed }] = await app.sql("SELECT COUNT(*) AS indexed FROM transactions_search");
  const [{ same }] = await app.sql(
    `SELECT COUNT(*) AS same FROM transactions t JOIN transactions_search s ON s.rowid = t.id
      WHERE s.name IS t.name AND s.merchant_name IS t.merchant_name`,
  );
  return { rows, indexed, same };
}

test("a start with the index not yet filled fills it with every row, from scratch", async () => {
  await app.sql(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
     INSERT INTO transactions (id, account_id, name, merchant_name, amount, date)
     SELECT i * 3 - (i % 2), 1, 'purchase ' || i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'shop ' || (i % 50) END,
            1, '2024-01-01' FROM n`,
    [ROWS],
  );
  // What a file from before the index looks like, and what a start that was
  // stopped half-way through the filling leaves: the version missing, some
  // rows indexed, and one that is not a transaction at all.
  await app.sql("DELETE FROM schema_migrations WHERE version = ?", [TEXT_INDEX_VERSION]);
  await app.sql("DELETE FROM transactions_search");
  await app.sql(
    `INSERT INTO transactions_search (rowid, name, merchant_name)
     SELECT id, name, merchant_name FROM transactions ORDER BY id LIMIT 70000`,
  );
  await app.sql(
    "INSERT INTO transactions_search (rowid, name, merchant_name) VALUES (1000000000, 'ghost', NULL)",
  );
  await app.sql("DELETE FROM transactions_search_pending");

  await app.restart();
  await app.waitFor("#main-content");

  assert.deepEqual(
    await app.sql("SELECT version FROM schema_migrations WHERE version = ?", [TEXT_INDEX_VERSION]),
    [{ version: TEXT_INDEX_VERSION }],
  );
  assert.deepEqual(await indexMatchesRows(), { rows: ROWS, indexed: ROWS, same: ROWS });

  // The text filter finds, through the index, what the plain LIKE finds.
  for (const q of ["purchase 12000", "shop 4", "ghost"]) {
    const r = await app.session.evaluate(
      `import("/js/mvc/models/transaction.js").then(async ({ Transaction }) => {
         const { dbExec } = await import("/js/db.js");
         const count = async (textIndex) => {
           const { countSql, bind } = Transaction.listQuery({ q: arguments[0] }, { textIndex });
           return (await dbExec(countSql, bind))[0].n;
         };
         await Transaction.readyTextIndex();
         return [await count(true), await count(false)];
       })`,
      [q],
    );
    assert.equal(r.ok, true, r.error);
    assert.equal(r.value[0], r.value[1], q);
  }
});
