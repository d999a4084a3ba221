// The dashboard of the current month, with and without a budget.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { currentMonth, query, sql, textOf, visit, stopApp } from "./support/page_helpers.mjs";

const month = currentMonth();
const lastMonth = currentMonth(-1);
let app;
before(async () => {
  app = await startSignedIn();
});
after(() => stopApp(app));

const has = (selector) =>
  app.session.execute("return Boolean(document.querySelector(arguments[0]))", [selector]);
const buttonTexts = () =>
  app.session.execute(
    "return [...document.querySelectorAll('#main-content a, #main-content button')].map((b) => b.innerText.trim())",
  );

test("without a budget only the heading and the way to create one show", async () => {
  await sql(app, [
    [
      "INSERT INTO plaid_items (user_id, institution_name, proxy_external_id) VALUES (1, 'Bank', 'ext-1')",
    ],
    [
      "INSERT INTO transactions (account_id, name, amount, date) VALUES (1, 'Waiting', 5, ?)",
      [`${month}-02`],
    ],
  ]);
  await visit(app, "/", "#main-content h1");
  assert.deepEqual(await buttonTexts(), ["CREATE BUDGET"]);
  assert.match(await textOf(app, "#main-content"), /No budget set up for this month yet\./);

  await app.session.click(await app.session.find("#main-content a"));
  await waitFor(async () => (await app.session.url()).endsWith(`/budgets/${month}`));
  await waitFor(async () => (await query(app, "SELECT month FROM budgets")).length === 1);
  await sql(app, [["DELETE FROM transactions"], ["DELETE FROM plaid_items"]]);
});

test("with a budget: totals, over-budget, recent labels, accounts and four funds", async () => {
  const [{ id: budget }] = await query(app, "SELECT id FROM budgets");
  await sql(app, [
    ["INSERT INTO budgets (user_id, month) VALUES (1, ?)", [`${lastMonth}-01`]],
    ["INSERT INTO category_groups (name) VALUES ('Home')"],
    [
      `INSERT INTO budget_categories (budget_id, category_group_id, name, emoji, planned_amount)
       VALUES (?, 1, 'Food', '🍔', 100), (?, 1, 'Rent', NULL, 100), (?, 1, 'Old', NULL, 50)`,
      [budget, budget, budget + 1],
    ],
    // Cash is the only institution: no sync button and no bank banner.
    [
      `INSERT INTO plaid_items (user_id, institution_name, institution_id, item_id, access_token)
       VALUES (1, 'Cash', 'cash', 'cash', 'cash')`,
    ],
    [
      `INSERT INTO accounts (plaid_item_id, plaid_account_id, name, account_type, subtype, current_balance)
       SELECT id, 'cash', 'Cash', 'cash', 'manual', 0 FROM plaid_items`,
    ],
    [
      `INSERT INTO transactions (account_id, budget_category_id, name, merchant_name, amount, date, is_income)
       VALUES (1, 1, 'Groceries', 'Market', 100.01, ?, 0), (1, 2, 'Rent', NULL, 100, ?, 0),
              (1, NULL, 'Salary', NULL, -1000, ?, 1), (1, 3, 'Last month line', NULL, 20, ?, 0)`,
      [`${month}-02`, `${month}-03`, `${month}-04`, `${month}-05`],
    ],
    ...["Zeta", "Alpha", "Echo", "Bravo", "Delta", "Charlie"].map((name) => [
      "INSERT INTO sinking_funds (user_id, name, goal_amount, current_amount) VALUES (1, ?, 100, 25)",
      [name],
    ]),
  ]);
  await visit(app, "/", "#income-modal-btn");

  const tiles = await app.session.execute(
    "return [...document.querySelectorAll('#main-content .sk-stat')].map((t) => t.innerText.replace(/\\s+/g, ' ').trim())",
  );
  assert.deepEqual(tiles, [
    "INCOME ↗ $1,000.00",
    "SPENT $200.01",
    "REMAINING $799.99",
    "TO ASSIGN $800.00",
  ]);
  assert.equal(await textOf(app, "#over-budget-list"), "🍔 FOOD");
  assert.equal(await has("[data-controller=plaid-sync]"), false);
  assert.equal(await has(".sk-banner"), false);
  assert.equal(await has("a[data-navigate='/transactions/unassigned']"), false);

  const recent = await app.session.execute(
    "return [...document.querySelectorAll('[data-dashboard-transaction]')].map((r) => r.innerText.replace(/\\s+/g, ' ').trim())",
  );
  assert.equal(recent.length, 4);
  assert.match(recent[0], /^LAST MONTH LINE .* · Unassigned -\$20\.00$/);
  assert.match(recent[1], /^SALARY .* · Unassigned \+\$1,000\.00$/);
  assert.match(recent[3], /^MARKET .* · Food -\$100\.01$/);

  const funds = await app.session.execute(
    "return [...document.querySelectorAll('[data-dashboard-fund]')].map((r) => r.innerText.split('\\n')[0].trim())",
  );
  assert.deepEqual(funds, ["ALPHA", "BRAVO", "CHARLIE", "DELTA"]);
  assert.match(await textOf(app, "[data-dashboard-account]"), /^CASH Cash \$0\.00$/);
});

test("a linked bank brings the sync button for itself alone and the count to assign", async () => {
  await sql(app, [
    [
      `INSERT INTO plaid_items (user_id, institution_name, proxy_external_id, cursor, access_token)
       VALUES (1, 'First Bank', 'ext-9', 'cur-3', 'proxy')`,
    ],
    [
      "INSERT INTO transactions (account_id, name, amount, date) VALUES (1, 'Waiting', 5, ?)",
      [`${month}-06`],
    ],
  ]);
  await visit(app, "/", "[data-controller=plaid-sync]");
  const items = await app.session.execute(
    "return document.querySelector('[data-controller=plaid-sync]').getAttribute('data-plaid-sync-items-value')",
  );
  assert.deepEqual(JSON.parse(items), [{ proxy_external_id: "ext-9", cursor: "cur-3" }]);
  assert.equal(await textOf(app, "[data-controller=plaid-sync] button"), "SYNC BANKS");
  assert.equal(await textOf(app, "a[data-navigate='/transactions/unassigned']"), "1 TO ASSIGN →");
});

test("the income tile opens the month's income", async () => {
  await app.session.click(await app.session.find("#income-modal-btn"));
  await waitFor(() => has("#modal [role=dialog]"));
  assert.match(await textOf(app, "#modal"), /1 transaction · \$1,000\.00 total/);
});
