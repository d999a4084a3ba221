// The text filter through the real host's SQLite, where the trigram index
// exists: for every search the list and its count are those of the plain
// LIKE over every row, before and after edits that the index follows through
// its triggers.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";

let app;
before(async () => {
  app = await startSignedIn();
});
after(() => app?.stop());

// Names and merchants that trip up a search: case, accents, LIKE wildcards
// typed as text, quotes, a text spread over both names, empty and missing
// names.
const ROWS = [
  ["COFFEE SHOP", null],
  ["Card purchase", "Coffee Co"],
  ["abc", null],
  ["axc", "a_c store"],
  ["100% Juice", "Juice_Bar"],
  ["Café Élan", "café élan"],
  ["CAFÉ ÉLAN", null],
  ['Say "hi" Ltd', "O'Brien & Sons"],
  ["", "Kiosk"],
  [null, null],
  ["chase 99", "Chase Bank"],
  ["PURCHASE 990", null],
  ["purchase 9", "merchant 99"],
  ["ÄÖÜ äöü", "ß straße"],
  ["🍕 Pizza", "Pizza 🍕 Place"],
  // Holds every third trigram of "chase 99" and its last, not the text.
  ["Chase sale 99", null],
];

const SEARCHES = [
  "coffee",
  "COFFEE",
  "cof",
  "co",
  "c",
  "a_c",
  "a%c",
  "100%",
  "%",
  "_",
  "___",
  "Juice_",
  "café",
  "CAFÉ",
  "cafe",
  "élan",
  "ÉLAN",
  '"hi"',
  "o'brien",
  "& S",
  "chase 99",
  "hase 9",
  "e 99",
  "purchase 9",
  "äöü",
  "ÄÖÜ",
  "strasse",
  "straße",
  "🍕 p",
  "pizza 🍕",
  "shop card",
  "chase sale",
  "sale 99",
  "spresso bar coffee",
  "bar & c",
  "nothing like it",
];

// The list query's rows and count as the page reads them, with and without
// the trigram index.
async function listed(q, textIndex) {
  const r = await app.session.evaluate(
    `import("/js/mvc/models/transaction.js").then(async ({ Transaction }) => {
       const { sql, countSql, bind } = Transaction.listQuery({ q: arguments[0] },
         { textIndex: arguments[1] });
       const { dbExec } = await import("/js/db.js");
       const rows = await dbExec(sql, bind);
       const [{ n }] = await dbExec(countSql, bind);
       return { indexed: /transactions_search/.test(sql), ids: rows.map((t) => t.id), n };
     })`,
    [q, textIndex],
  );
  assert.equal(r.ok, true, r.error);
  return r.value;
}

async function assertSearchesSameAsLike(label) {
  for (const q of SEARCHES) {
    const plain = await listed(q, false);
    const indexed = await listed(q, true);
    assert.equal(plain.indexed, false);
    assert.equal(indexed.indexed, /[^%_]{3}/u.test(q), `${label}: index used for ${q}`);
    assert.deepEqual(indexed.ids, plain.ids, `${label}: ${q}`);
    assert.equal(indexed.n, plain.n, `${label}: count of ${q}`);
    assert.equal(plain.n, plain.ids.length, `${label}: ${q}`);
  }
}

// Compares every search with rows changed since the index was last brought
// up to date, then again once it is, when the index holds exactly the rows'
// names.
async function assertSameAsLike(label) {
  await assertSearchesSameAsLike(`${label}, changes noted`);
  const r = await app.session.evaluate(
    `import("/js/mvc/models/transaction.js").then(({ Transaction }) => Transaction.readyTextIndex())`,
  );
  assert.deepEqual([r.ok, r.value], [true, true], r.error);
  assert.deepEqual(await app.sql("SELECT id FROM transactions_search_pending"), []);
  assert.deepEqual(
    await app.sql(
      "SELECT rowid AS id, name, merchant_name FROM transactions_search ORDER BY rowid",
    ),
    await app.sql("SELECT id, name, merchant_name FROM transactions ORDER BY id"),
  );
  await assertSearchesSameAsLike(`${label}, indexed`);
}

test("every search lists the rows the plain LIKE lists, also after edits", async () => {
  const ids = [];
  for (const [i, [name, merchant_name]] of ROWS.entries()) {
    ids.push(
      await app.insert("transactions", {
        account_id: 1,
        name,
        merchant_name,
        amount: 5,
        date: `2024-0${1 + (i % 9)}-1${i % 10}`,
      }),
    );
  }
  // A soft-deleted row stays out of every list.
  await app.insert("transactions", {
    account_id: 1,
    name: "Coffee deleted",
    amount: 1,
    date: "2024-05-05",
    deleted_at: "2024-06-01T00:00:00.000Z",
  });
  assert.deepEqual((await listed("coffee", true)).ids.length, 2);
  await assertSameAsLike("as inserted");

  // Renames, a cleared merchant, a hard and a soft delete.
  await app.sql("UPDATE transactions SET name = 'Tea House' WHERE id = ?", [ids[0]]);
  await app.sql("UPDATE transactions SET merchant_name = NULL WHERE id = ?", [ids[1]]);
  await app.sql("UPDATE transactions SET merchant_name = 'Chase Coffee' WHERE id = ?", [ids[9]]);
  await app.sql("DELETE FROM transactions WHERE id = ?", [ids[5]]);
  await app.sql("UPDATE transactions SET deleted_at = '2024-07-01' WHERE id = ?", [ids[6]]);
  // A bank sync writes through an upsert, whose conflict handling reaches the
  // triggers' statements too: a new row, then the same row renamed twice.
  for (const name of ["Espresso Bar", "Espresso Bar & Coffee", "Espresso Bar Coffee"]) {
    await app.sql(
      `INSERT INTO transactions (account_id, name, amount, date, plaid_transaction_id)
       VALUES (1, ?, 3, '2024-03-03', 'bank-row-1')
       ON CONFLICT (plaid_transaction_id) WHERE plaid_transaction_id IS NOT NULL
       DO UPDATE SET name = excluded.name`,
      [name],
    );
  }
  const [{ id: banked }] = await app.sql(
    "SELECT id FROM transactions WHERE plaid_transaction_id = 'bank-row-1'",
  );
  assert.deepEqual((await listed("coffee", true)).ids.sort(), [ids[9], banked].sort());
  assert.deepEqual((await listed("tea h", true)).ids, [ids[0]]);
  await assertSameAsLike("after edits");
});

test("the page's search goes through the index and draws what the LIKE finds", async () => {
  // Changed since the index was last brought up to date: found all the same,
  // and folded into the index once the page is drawn.
  await app.insert("transactions", {
    account_id: 1,
    name: "PURCHASE CHASE 99",
    amount: 7,
    date: "2024-09-09",
  });
  assert.notDeepEqual(await app.sql("SELECT id FROM transactions_search_pending"), []);
  await app.go("/transactions?q=chase%2099");
  await app.at("/transactions?q=chase%2099", "#tx-count");
  const plain = await listed("chase 99", false);
  assert.ok(plain.n > 0);
  assert.equal(await app.textOf("#tx-count"), `1–${plain.n} of ${plain.n}`);
  const drawn = await app.session.execute(
    `return [...document.querySelectorAll("#transactions-list > [data-controller]")]
       .map((c) => Number(c.dataset.transactionAssignIdValue));`,
  );
  assert.deepEqual(drawn, plain.ids);
  await waitFor(
    async () => (await app.sql("SELECT id FROM transactions_search_pending")).length === 0,
    { message: "the changed row folded into the index" },
  );
});
