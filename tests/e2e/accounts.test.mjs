// Accounts page and the escaping of bank and user texts, through the real
// program.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";

let app;
before(async () => {
  app = await startSignedIn();
});
after(() => app?.stop());

test("disconnect asks with the exact counts and deletes the connection with its rows", async () => {
  const bank = await app.insert("plaid_items", {
    user_id: 1,
    institution_name: "Acme Bank",
    proxy_external_id: "ext-1",
  });
  const single = await app.insert("plaid_items", { user_id: 1, institution_name: "Solo" });
  for (const [item, id] of [
    [bank, "a"],
    [bank, "b"],
    [single, "c"],
  ]) {
    const account = await app.insert("accounts", {
      plaid_item_id: item,
      plaid_account_id: id,
      name: id,
    });
    await app.insert("transactions", {
      account_id: account,
      name: "t",
      amount: 1,
      date: "2024-01-02",
    });
  }
  await app.sql("UPDATE transactions SET deleted_at = '2024-02-01T00:00:00.000Z' WHERE id = 2");
  await app.go("/accounts");
  await app.waitFor("[data-controller=plaid-sync]");
  const buttons = await app.session.findAll("[data-disconnect]");

  await app.session.click(buttons[1]);
  await waitFor(() => app.session.alertText().catch(() => null));
  assert.equal(
    await app.session.alertText(),
    "Disconnect Solo?\n\nThis will permanently delete 1 account and 1 transaction.\n\nThis cannot be undone.",
  );
  await app.session.dismissAlert();

  await app.session.click(buttons[0]);
  await waitFor(() => app.session.alertText().catch(() => null));
  assert.equal(
    await app.session.alertText(),
    "Disconnect Acme Bank?\n\nThis will permanently delete 2 accounts and 1 transaction.\n\nThis cannot be undone.",
  );
  await app.session.acceptAlert();
  await waitFor(async () => (await app.session.findAll("[data-disconnect]")).length === 1);
  assert.deepEqual(await app.sql("SELECT institution_name FROM plaid_items"), [
    { institution_name: "Solo" },
  ]);
  assert.deepEqual(await app.sql("SELECT plaid_account_id FROM accounts"), [
    { plaid_account_id: "c" },
  ]);
  assert.equal((await app.sql("SELECT COUNT(*) AS n FROM transactions"))[0].n, 1);
  assert.equal((await app.session.findAll("[data-controller=plaid-sync]")).length, 0);
});

test("names made of markup render as text on every budgeting page", async () => {
  const evil = `<img src=x onerror="window.__injected=1">`;
  const item = await app.insert("plaid_items", {
    user_id: 1,
    institution_name: evil,
    proxy_external_id: "x",
  });
  const account = await app.insert("accounts", {
    plaid_item_id: item,
    plaid_account_id: "evil",
    name: evil,
  });
  const budget = await app.insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await app.insert("category_groups", { name: evil });
  const category = await app.insert("budget_categories", {
    budget_id: budget,
    category_group_id: group,
    name: evil,
    planned_amount: 1,
  });
  const attrs = {
    account_id: account,
    name: evil,
    merchant_name: evil,
    amount: 3,
    date: "2024-03-03",
  };
  await app.insert("transactions", { ...attrs, budget_category_id: category });
  const open = await app.insert("transactions", attrs);
  await app.insert("transactions", { ...attrs, is_income: 1, amount: -3 });

  const pages = [
    ["/budgets/2024-03", "#income-modal-btn"],
    [`/budget_categories/${category}`, "#transactions-list"],
    [`/budget_categories/${category}/edit`, "#edit-category-form"],
    [`/category_groups/${group}/edit`, "#edit-group-form"],
    ["/transactions", "#tx-count"],
    ["/transactions/unassigned", "#tx-count"],
    ["/transactions/new", "#new-transaction-form"],
    [`/transactions/${open}/splits/new`, "#splits-form"],
    ["/accounts", "[data-disconnect]"],
  ];
  for (const [path, drawn] of pages) {
    await app.go(path);
    await app.at(path, drawn);
    if (path === "/budgets/2024-03") {
      await app.session.click(await app.waitFor("#income-modal-btn"));
      await app.waitFor("#modal [role=dialog]");
      const inModal = await app.session.execute(
        "return document.getElementById('modal').textContent",
      );
      assert.ok(inModal.includes(evil), "the income dialog shows the name as text");
      await app.session.click(await app.waitFor("#modal [data-close-modal]"));
      await app.session.click(await app.waitFor("[data-action*=toggleTransactions]"));
      await app.waitFor("[data-budget-category-target=drawer] > *");
    }
    await app.session.execute(
      "for (const s of document.querySelectorAll('[data-action*=\\'transaction-assign#offer\\']')) " +
        "s.dispatchEvent(new FocusEvent('focus'));",
    );
    const seen = await app.session.execute(
      "return { images: document.querySelectorAll('img').length, injected: Boolean(window.__injected), " +
        "shown: document.body.textContent.includes(arguments[0]) }",
      [evil],
    );
    assert.deepEqual(seen, { images: 0, injected: false, shown: true }, path);
    await app.session.execute("document.getElementById('modal').replaceChildren()");
  }
});
