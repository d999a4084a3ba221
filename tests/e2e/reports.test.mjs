// The reports page: figures of a chosen month and both charts drawn.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { sql, textOf, visit, stopApp } from "./support/page_helpers.mjs";

const today = new Date().toISOString().slice(0, 10);
let app;
before(async () => {
  app = await startSignedIn();
  await sql(app, [
    ["INSERT INTO budgets (user_id, month) VALUES (1, '2024-11-01'), (1, '2024-12-01')"],
    ["INSERT INTO category_groups (name) VALUES ('Home')"],
    [
      `INSERT INTO budget_categories (budget_id, category_group_id, name) VALUES
         (1, 1, 'Food'), (2, 1, 'Food'), (2, 1, 'Rent')`,
    ],
    ["INSERT INTO plaid_items (user_id, institution_name) VALUES (1, 'Bank')"],
    [
      `INSERT INTO accounts (plaid_item_id, plaid_account_id, name, account_type, current_balance)
       VALUES (1, 'chk', 'Checking', 'depository', 1000), (1, 'cc', 'Card', 'credit', 300),
              (1, 'cash', 'Cash', 'cash', 50)`,
    ],
    [
      `INSERT INTO transactions (account_id, budget_category_id, name, merchant_name, amount, date, is_income, untracked)
       VALUES (1, 3, 'Rent', NULL, 900, '2024-12-01', 0, 0),
              (1, 2, 'Shop', 'Market', 60, '2024-12-05', 0, 0),
              (1, 2, 'Shop', 'Market', -20, '2024-12-06', 0, 0),
              (1, 1, 'Shop', 'Market', 10, '2024-12-07', 0, 0),
              (1, NULL, 'Split one', NULL, 100, '2024-12-08', 0, 0),
              (1, NULL, 'Pay', NULL, -3000, '2024-12-09', 1, 0),
              (1, NULL, 'Move', NULL, 500, '2024-12-10', 0, 1),
              (1, 3, 'Next', NULL, 7, '2025-01-01', 0, 0),
              (1, 3, 'Summer', NULL, 40, '2024-07-31', 0, 0),
              (1, NULL, 'Coffee', 'Cafe', 4.5, ?, 0, 0)`,
      [today],
    ],
  ]);
});
after(() => stopApp(app));

const chart = (id) =>
  app.session.execute(
    `const c = window.Chart && Chart.getChart(document.getElementById(arguments[0]));
     return c ? { type: c.config.type, labels: c.data.labels, data: c.data.datasets[0].data } : null;`,
    [id],
  );

test("a chosen month shows its figures and both charts", async () => {
  await visit(app, "/reports?month=2024-12", "#trend-chart");
  const spending = await waitFor(() => chart("spending-chart"));
  assert.deepEqual(spending, {
    type: "bar",
    labels: ["Rent", "Unassigned", "Food"],
    data: [900, 100, 90],
  });
  assert.deepEqual(await chart("trend-chart"), {
    type: "line",
    labels: [
      "July 2024",
      "August 2024",
      "September 2024",
      "October 2024",
      "November 2024",
      "December 2024",
    ],
    data: [40, 0, 0, 0, 0, 1090],
  });
  assert.equal(await textOf(app, "#report-assets"), "$1,000.00");
  assert.equal(await textOf(app, "#report-liabilities"), "$300.00");
  assert.equal(await textOf(app, "#report-net-worth"), "$700.00");
  assert.equal(
    await app.session.execute("return document.getElementById('report-net-worth').className"),
    "font-black text-yellow-400",
  );
  assert.match(await textOf(app, "[data-merchant-row]"), /^1 CAFE \$4\.50$/);
  assert.equal(
    await app.session.execute("return document.getElementById('report-month-picker').value"),
    "2024-12",
  );
});

test("the month picker moves to another month; an empty one says so", async () => {
  await app.session.execute(
    `const picker = document.getElementById("report-month-picker");
     picker.value = "2024-10";
     picker.dispatchEvent(new Event("change"));`,
  );
  await waitFor(async () => (await app.session.url()).endsWith("/reports?month=2024-10"));
  await waitFor(async () =>
    /No spending data for October 2024\./.test(await textOf(app, "#main-content")),
  );
  assert.deepEqual((await waitFor(() => chart("trend-chart"))).data, [0, 0, 40, 0, 0, 0]);

  await visit(app, "/reports?month=", "#report-month-error");
  assert.equal(
    await textOf(app, "#report-month-error"),
    "No month chosen. Pick a month to see its report.",
  );
});
