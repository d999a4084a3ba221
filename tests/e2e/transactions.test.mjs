// Transaction pages through the real program: hand entry with the Cash
// account, the filters, the card actions, the split dialog and endless
// scrolling.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";

let app;
let bank;
before(async () => {
  app = await startSignedIn();
  const item = await app.insert("plaid_items", { user_id: 1, institution_name: "Acme" });
  bank = await app.insert("accounts", {
    plaid_item_id: item,
    plaid_account_id: "acme-1",
    name: "Checking",
  });
});
after(() => app?.stop());

async function setField(selector, value, event = "change") {
  await app.session.execute(
    `const el = document.querySelector(arguments[0]);
     el.value = arguments[1];
     el.dispatchEvent(new Event(arguments[2], { bubbles: true }));`,
    [selector, value, event],
  );
}

async function listNames() {
  return app.session.execute(
    `return [...document.querySelectorAll("#transactions-list > [data-controller]")]
       .map((c) => c.querySelector(".uppercase").textContent.trim());`,
  );
}

test("hand entry signs the amount and files entries without an account under one Cash account", async () => {
  for (const [type, amount] of [
    ["expense", 12.5],
    ["income", -12.5],
  ]) {
    await app.go("/transactions/new");
    const form = await app.waitFor("#new-transaction-form");
    await app.session.click(await app.session.find(`[name=transaction_type][value=${type}]`, form));
    await app.session.type(await app.session.find("[name=name]", form), `Coffee ${type}`);
    await app.session.type(await app.session.find("[name=amount]", form), "12.50");
    await app.session.click(await app.session.find("button[type=submit]", form));
    await app.at("/transactions", "#tx-count");
    const [row] = await app.sql("SELECT amount, is_income FROM transactions WHERE name = ?", [
      `Coffee ${type}`,
    ]);
    assert.deepEqual(row, { amount, is_income: type === "income" ? 1 : 0 });
  }
  assert.deepEqual(
    await app.sql(
      "SELECT institution_name, institution_id FROM plaid_items WHERE institution_id = 'cash'",
    ),
    [{ institution_name: "Cash", institution_id: "cash" }],
  );
  assert.deepEqual(
    await app.sql(
      "SELECT COUNT(*) AS n, MIN(name) AS name FROM accounts WHERE plaid_account_id = 'cash'",
    ),
    [{ n: 1, name: "Cash" }],
  );
  await app.sql("DELETE FROM transactions");
});

test("filters narrow the list by month, account and LIKE text while the badge counts every unassigned row", async () => {
  const rows = [
    ["abc", "2024-12-01", bank],
    ["axc", "2024-12-31", 999],
    ["abc new year", "2025-01-01", bank],
    ["COFFEE SHOP", "2024-12-10", bank],
  ];
  for (const [name, date, account] of rows) {
    await app.insert("transactions", { account_id: account, name, amount: 5, date });
  }
  await app.go("/transactions");
  assert.equal(await app.textOf("a[data-navigate='/transactions/unassigned']"), "4 UNASSIGNED");

  await setField("[name=month]", "2024-12");
  await app.at("/transactions?month=2024-12", "#tx-count");
  await waitFor(async () => (await listNames()).length === 3);
  await setField("[name=account_id]", String(bank));
  await app.at(`/transactions?month=2024-12&account_id=${bank}`, "#tx-count");
  await app.session.type(await app.waitFor("[name=q]"), "a_c");
  await app.at(`/transactions?month=2024-12&account_id=${bank}&q=a_c`, "#tx-count");
  await waitFor(async () => (await listNames()).join() === "abc");
  assert.equal(await app.textOf("#tx-count"), "1–1 of 1");
  assert.equal(await app.textOf("a[data-navigate='/transactions/unassigned']"), "4 UNASSIGNED");
  await app.sql("DELETE FROM transactions");
});

test("card actions assign, mark income and transfer, and move a date twice", async () => {
  const budget = await app.insert("budgets", { user_id: 1, month: "2024-05-01" });
  const food = await app.insert("budget_categories", {
    budget_id: budget,
    category_group_id: 1,
    name: "Food",
  });
  const id = await app.insert("transactions", {
    account_id: bank,
    name: "Market",
    amount: 40,
    date: "2024-05-31",
  });
  const card = `[data-transaction-assign-id-value="${id}"]`;
  await app.go("/transactions");

  await setField(`${card} select`, "", "focus");
  await setField(`${card} select`, String(food));
  await waitFor(
    async () =>
      (await app.sql("SELECT budget_category_id FROM transactions"))[0].budget_category_id === food,
  );
  await app.waitFor(`${card} select`);

  await app.session.click(await app.waitFor(`${card} [data-action$='#markIncome']`));
  await app.waitFor(`${card} [data-action$='#unmarkIncome']`);
  await app.session.click(await app.waitFor(`${card} [data-action$='#unmarkIncome']`));
  await app.session.click(await app.waitFor(`${card} [data-action$='#markTransfer']`));
  await app.waitFor(`${card} [data-action$='#unmarkTransfer']`);
  assert.match(await app.textOf(card), /↔ Transfer/);
  let [row] = await app.sql("SELECT budget_category_id, is_income, untracked FROM transactions");
  assert.deepEqual(row, { budget_category_id: null, is_income: 0, untracked: 1 });

  for (const date of ["2024-06-01", "2024-06-05"]) {
    await app.session.click(
      await app.waitFor(`${card} [data-action$='transaction-edit-date#open']`),
    );
    await setField("#edit-date-input", date, "input");
    await app.session.click(await app.waitFor("#edit-date-submit"));
    await waitFor(async () => (await app.sql("SELECT date FROM transactions"))[0].date === date);
  }
  [row] = await app.sql("SELECT date, original_date FROM transactions");
  assert.deepEqual(row, { date: "2024-06-05", original_date: "2024-05-31" });
  await waitFor(async () => /\(moved\)/.test(await app.textOf(card)));
  await app.sql("DELETE FROM transactions");
});

test("a split of 100.00 saves as 33.33, 33.33 and 33.34 once the status says they match", async () => {
  const budget = await app.insert("budgets", { user_id: 1, month: "2024-07-01" });
  const group = await app.insert("category_groups", { name: "Shop" });
  const categories = [];
  for (const name of ["A", "B", "C"]) {
    categories.push(
      await app.insert("budget_categories", { budget_id: budget, category_group_id: group, name }),
    );
  }
  const id = await app.insert("transactions", {
    account_id: bank,
    name: "Big shop",
    amount: 100,
    date: "2024-07-02",
  });
  await app.go(`/transactions/${id}/splits/new`);
  const form = await app.waitFor("#splits-form");
  await app.session.click(await app.session.find("[data-action$='split-form#addRow']", form));
  await waitFor(async () => (await app.session.findAll("[name='splits[][amount]']")).length === 3);

  const selects = await app.session.findAll("[name='splits[][budget_category_id]']");
  const amounts = await app.session.findAll("[name='splits[][amount]']");
  const status = await app.session.find("[data-split-form-target=remaining]");
  const save = await app.session.find("[data-split-form-target=submit]");
  for (let i = 0; i < 3; i++) {
    await app.session.execute("arguments[0].value = arguments[1]", [
      selects[i],
      String(categories[i]),
    ]);
    await app.session.type(amounts[i], "33.33");
  }
  assert.equal(await app.session.text(status), "$0.01 remaining");
  assert.equal(await app.session.property(save, "disabled"), true);

  await app.session.clear(amounts[2]);
  await app.session.type(amounts[2], "33.34");
  assert.equal(await app.session.text(status), "✓ Amounts match");
  assert.equal(await app.session.property(save, "disabled"), false);
  await app.session.click(save);
  await app.at("/transactions", "#tx-count");

  assert.deepEqual(
    await app.sql("SELECT budget_category_id AS c, amount FROM transaction_splits ORDER BY id"),
    [
      { c: categories[0], amount: 33.33 },
      { c: categories[1], amount: 33.33 },
      { c: categories[2], amount: 33.34 },
    ],
  );
  assert.equal(
    (await app.sql("SELECT budget_category_id FROM transactions"))[0].budget_category_id,
    null,
  );
  await app.sql("DELETE FROM transactions");
});

test("scrolling to the end of a list loads the next 30 rows until none are left", async () => {
  const budget = await app.insert("budgets", { user_id: 1, month: "2024-08-01" });
  const category = await app.insert("budget_categories", {
    budget_id: budget,
    category_group_id: 1,
    name: "Many",
  });
  await app.sql(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 92)
     INSERT INTO transactions (account_id, name, amount, date, budget_category_id)
     SELECT ?, 'Row ' || i, i, '2024-08-' || printf('%02d', 1 + i % 28), CASE WHEN i > 61 THEN ? END FROM n`,
    [bank, category],
  );
  const listed = () =>
    app.session.execute("return document.getElementById('transactions-list').children.length");

  for (const [path, total] of [
    ["/transactions/unassigned", 61],
    [`/budget_categories/${category}`, 31],
  ]) {
    await app.go(path);
    await app.at(path, "#transactions-list");
    // The first page is 30 rows; a short one may pull the next at once.
    assert.ok((await listed()) >= 30);
    // Rows counted before looking for the sentinel: a load already under
    // way then either shows in the count or has removed the sentinel.
    for (;;) {
      const before = await listed();
      if ((await app.session.findAll("#scroll-sentinel")).length === 0) break;
      await app.session.execute("window.scrollTo(0, document.body.scrollHeight)");
      await waitFor(async () => (await listed()) > before, { message: `more rows on ${path}` });
    }
    assert.equal(await listed(), total, path);
    assert.equal(await app.textOf("#tx-count"), `1–${total} of ${total}`);
  }
});
