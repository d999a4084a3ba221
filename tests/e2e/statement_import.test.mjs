// Statement files through the real program: an OFX file into a new manual
// account and again, a CSV with a changed column mapping whose new rows the
// merchant rules assign, "Apply rules" on the unassigned list, and a file
// handed over on the command line at start and by a second launch.
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { makeDirs, startApp, waitFor } from "./support/app.mjs";
import { ofxStatement } from "./support/ofx_statement.mjs";
import { signIn } from "./support/session.mjs";
import { startSignedIn } from "./support/signed_in.mjs";

const OFX = ofxStatement({
  accountId: "000123456789",
  balance: "2310.55",
  transactions: [
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-42.17<FITID>A1<NAME>CORNER GROCERY</STMTTRN>",
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240115<TRNAMT>1500.00<FITID>A2<NAME>ACME PAYROLL</STMTTRN>",
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240120<TRNAMT>-9.99<FITID>A3<NAME>&lt;b&gt;STREAM&lt;/b&gt;</STMTTRN>",
  ],
});

// Amounts with money out positive, which the page must be told.
const CSV = [
  "When,What,Value",
  "2024-01-22,Blue Bottle Coffee,4.50",
  "2024-01-23,City Cinema,12.00",
  "2024-01-24,Refund Shop,-20.00",
  "2024-01-25,Unknown,lots",
  "",
].join("\n");

let app;
let food;
let fun;
before(async () => {
  app = await startSignedIn();
  const group = await app.insert("category_groups", { name: "Living" });
  const budget = await app.insert("budgets", { user_id: 1, month: "2024-01-01" });
  food = await app.insert("budget_categories", {
    budget_id: budget,
    category_group_id: group,
    name: "Food",
  });
  fun = await app.insert("budget_categories", {
    budget_id: budget,
    category_group_id: group,
    name: "Fun",
  });
});
after(() => app?.stop());

function fileAt(name, text) {
  const path = join(app.dirs.home, name);
  writeFileSync(path, text);
  return path;
}

async function countsAfterChoosing(path) {
  await app.go("/imports/new");
  await app.session.type(await app.waitFor("#import-file-input"), path);
  return app.textOf("#import-counts");
}

async function setField(selector, value) {
  await app.session.execute(
    `const el = document.querySelector(arguments[0]);
     el.value = arguments[1];
     el.dispatchEvent(new Event("change", { bubbles: true }));`,
    [selector, value],
  );
}

async function waitForText(selector, expected) {
  let last = "";
  await waitFor(
    async () => {
      last = await app.session.execute(
        "return document.querySelector(arguments[0])?.textContent.trim() ?? ''",
        [selector],
      );
      return last.includes(expected);
    },
    { message: `${selector} to show "${expected}" (it shows "${last}")` },
  );
}

describe("statement files", () => {
  let accountId;

  test("an OFX file goes into a new manual account with its balance; again it adds nothing", async () => {
    const path = fileAt("checking.ofx", OFX);
    assert.equal(await countsAfterChoosing(path), "3 new · 0 already imported · 0 unreadable");
    assert.equal(
      await app.session.execute("return document.querySelector('[name=new-name]').value"),
      "Checking …6789",
    );
    // A name holding markup is shown as text.
    assert.equal(
      await app.session.execute(
        "return document.querySelectorAll('#import-preview-rows b').length",
      ),
      0,
    );
    await app.session.click(await app.waitFor("#import-submit"));
    await waitFor(
      async () =>
        /^\/transactions\?account_id=\d+$/.test(
          await app.session.execute("return location.pathname + location.search"),
        ),
      { message: "the account's transactions" },
    );
    await app.waitFor("#transactions-list");
    const rows = await app.sql(
      "SELECT name, amount, date, plaid_transaction_id FROM transactions ORDER BY date",
    );
    assert.deepEqual(
      rows.map((r) => [r.name, r.amount, r.date]),
      [
        ["CORNER GROCERY", 42.17, "2024-01-05"],
        ["ACME PAYROLL", -1500, "2024-01-15"],
        ["<b>STREAM</b>", 9.99, "2024-01-20"],
      ],
    );
    const [account] = await app.sql(
      `SELECT a.id, a.name, a.current_balance, p.proxy_external_id FROM accounts a
       JOIN plaid_items p ON p.id = a.plaid_item_id`,
    );
    assert.deepEqual(
      [account.name, account.current_balance, account.proxy_external_id],
      ["Checking …6789", 2310.55, null],
    );
    accountId = account.id;
    await app.go("/accounts");
    await waitForText("#main-content", "$2,310.55");

    assert.equal(await countsAfterChoosing(path), "0 new · 3 already imported · 0 unreadable");
    assert.equal(
      await app.session.execute("return document.querySelector('[name=target]').value"),
      String(accountId),
    );
    assert.equal(
      await app.session.execute("return document.getElementById('import-submit').disabled"),
      true,
    );
    assert.equal((await app.sql("SELECT COUNT(*) AS n FROM transactions"))[0].n, 3);
  });

  test("a CSV with its mapping set by the user; the rules assign its new rows", async () => {
    await app.go("/merchant_rules/new");
    await app.session.type(await app.waitFor("[name=pattern]"), "coffee");
    await setField("[name=category_name]", "Food");
    await app.session.click(await app.session.find("#merchant-rule-form button[type=submit]"));
    await waitForText("#main-content", "coffee");
    await app.go("/merchant_rules/new");
    await app.session.type(await app.waitFor("[name=pattern]"), "cinema");
    await setField("[name=category_name]", "Fun");
    await app.session.click(await app.session.find("#merchant-rule-form button[type=submit]"));
    await waitForText("#main-content", "cinema");

    const path = fileAt("january.csv", CSV);
    assert.equal(await countsAfterChoosing(path), "3 new · 0 already imported · 1 unreadable");
    await waitForText("#import-problems", 'Line 5: unreadable amount "lots"');
    await setField("[name=target]", String(accountId));
    await setField("[name=outflow]", "positive");
    await waitForText("#import-counts", "3 new · 0 already imported · 1 unreadable");
    await app.session.click(await app.waitFor("#import-submit"));
    await app.at(`/transactions?account_id=${accountId}`, "#transactions-list");

    const rows = await app.sql(
      "SELECT name, amount, budget_category_id FROM transactions WHERE date >= '2024-01-22' ORDER BY date",
    );
    assert.deepEqual(
      rows.map((r) => [r.name, r.amount, r.budget_category_id]),
      [
        ["Blue Bottle Coffee", 4.5, food],
        ["City Cinema", 12, fun],
        ["Refund Shop", -20, null],
      ],
    );
    // The account and the mapping of the last CSV are offered again.
    assert.equal(await countsAfterChoosing(path), "0 new · 3 already imported · 1 unreadable");
    assert.equal(
      await app.session.execute("return document.querySelector('[name=outflow]').value"),
      "positive",
    );
  });

  test("Apply rules shows what each rule would assign, then assigns it", async () => {
    await app.insert("transactions", {
      account_id: accountId,
      name: "COFFEE CART",
      amount: 3,
      date: "2024-01-28",
    });
    await app.go("/transactions/unassigned");
    await app.session.click(await app.waitFor("#apply-rules"));
    await waitForText("#apply-rules-list", "coffee → Food: 1 transaction");
    await app.session.click(await app.waitFor("#apply-rules-confirm"));
    await waitFor(
      async () =>
        (await app.sql("SELECT budget_category_id FROM transactions WHERE name = 'COFFEE CART'"))[0]
          .budget_category_id === food,
      { message: "the rule's category on the row" },
    );
  });
});

test("a file named on the command line opens the import page, at start and from a second launch", async () => {
  // One instance per desktop session: the program above must go first.
  await app.stop();
  app = null;
  const dirs = signIn(makeDirs());
  const ofx = join(dirs.home, "start.ofx");
  writeFileSync(ofx, OFX);
  const started = await startApp({ args: [ofx], dirs });
  try {
    await waitFor(
      async () =>
        (await started.session.execute(
          "return location.pathname + ' ' + (document.getElementById('import-counts')?.textContent ?? '')",
        )) === "/imports/new 3 new · 0 already imported · 0 unreadable",
      { message: "the launch file's rows on the import page" },
    );

    // The desktop entry offers the program for statement files, and the
    // user's MIME database learns the OFX types it lacks.
    const entry = readFileSync(
      join(dirs.dataHome, "applications", "com.quenfold.app.desktop"),
      "utf8",
    );
    assert.match(
      entry,
      /^MimeType=x-scheme-handler\/quenfold;application\/x-ofx;application\/vnd\.intu\.qfx;application\/x-qif;application\/x-qw;text\/csv;$/m,
    );
    await waitFor(() => existsSync(join(dirs.dataHome, "mime", "application", "x-ofx.xml")), {
      message: "the OFX type in the user's MIME database",
    });

    const csv = join(dirs.home, "later statement.csv");
    writeFileSync(csv, CSV);
    const again = await started.launchAgain([`file://${encodeURI(csv)}`]);
    assert.equal(again.code, 0);
    await waitFor(
      async () =>
        (
          await started.session.execute(
            "return document.getElementById('import-file-name')?.textContent ?? ''",
          )
        ).includes("later statement.csv"),
      { message: "the second launch's file" },
    );
  } finally {
    await started.stop();
  }
});
