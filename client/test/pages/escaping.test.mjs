import { test, before, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, settle } from "./app.mjs";
import { emptyDatabase, insert, insertTransaction } from "../models/database.mjs";

// Breaks out of an attribute value as well as element text.
const EVIL = `"><img src=x onerror=alert(1)>`;

let app;
let ids;
afterEach(() => app?.close());

before(async () => {
  await emptyDatabase();
  const item = await insert("plaid_items", {
    user_id: 1,
    institution_name: EVIL,
    proxy_external_id: EVIL,
    cursor: EVIL,
  });
  const account = await insert("accounts", {
    plaid_item_id: item,
    plaid_account_id: "a1",
    name: EVIL,
    account_type: EVIL,
    subtype: EVIL,
  });
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await insert("category_groups", { name: EVIL });
  const category = await insert("budget_categories", {
    budget_id: budget,
    category_group_id: group,
    name: EVIL,
    emoji: "<b>",
    planned_amount: 10,
  });
  const attrs = { account_id: account, date: "2024-03-05", name: EVIL, merchant_name: EVIL };
  const tx = await insertTransaction({ ...attrs, budget_category_id: category, notes: EVIL });
  await insertTransaction({ ...attrs, is_income: 1, amount: -50 });
  const open = await insertTransaction(attrs);
  const rule = await insert("merchant_rules", {
    user_id: 1,
    budget_category_id: category,
    pattern: EVIL,
  });
  ids = { group, category, tx, open, rule };
});

function assertInert(where) {
  assert.equal(document.querySelectorAll("img, b").length, 0, `${where}: markup was injected`);
  assert.ok(text(document.body).includes(EVIL), `${where}: the text is shown as text`);
}

test("bank and user texts render as text on every page", async () => {
  const pages = [
    ["/budgets/2024-03", () => document.getElementById("income-modal-btn")],
    [`/budget_categories/${ids.category}`, () => document.getElementById("transactions-list")],
    [
      `/budget_categories/${ids.category}/edit`,
      () => document.getElementById("edit-category-form"),
    ],
    [`/category_groups/${ids.group}/edit`, () => document.getElementById("edit-group-form")],
    [
      `/transactions?q=${encodeURIComponent(EVIL.slice(0, 3))}`,
      () => document.getElementById("tx-count"),
    ],
    ["/transactions/unassigned", () => document.getElementById("tx-count")],
    ["/transactions/new", () => document.getElementById("new-transaction-form")],
    [`/transactions/${ids.open}/splits/new`, () => document.getElementById("splits-form")],
    ["/accounts", () => document.querySelector("[data-disconnect]")],
    ["/merchant_rules", () => document.getElementById(`merchant_rule_${ids.rule}`)],
    [`/merchant_rules/${ids.rule}/edit`, () => document.getElementById("merchant-rule-form")],
    [
      `/reports?month=${encodeURIComponent(EVIL)}`,
      () => document.getElementById("report-month-error"),
    ],
  ];
  for (const [path, drawn] of pages) {
    app = await openApp(path);
    await app.until(drawn, path);
    await settle(10);
    for (const select of document.querySelectorAll("[data-action*='transaction-assign#offer']")) {
      select.dispatchEvent(new FocusEvent("focus"));
    }
    assertInert(path);
    app.close();
    app = null;
  }
});

test("the income dialog and a category's drawer escape their rows too", async () => {
  app = await openApp("/budgets/2024-03");
  (await app.until(() => document.getElementById("income-modal-btn"))).click();
  await app.until(() => app.modal().children.length);
  assertInert("income dialog");
  app.modal().replaceChildren();

  const row = document.getElementById(`budget_category_${ids.category}`);
  row.querySelector("[data-action*=toggleTransactions]").click();
  await app.until(() => row.querySelector("[data-budget-category-target=drawer]").children.length);
  assertInert("drawer");
  assert.equal(
    document.querySelector("[data-plaid-sync-items-value]"),
    null,
    "the budget page has no sync buttons",
  );
});

test("the apply-rules dialog escapes the rules it lists", async () => {
  app = await openApp("/transactions/unassigned");
  (await app.until(() => document.getElementById("apply-rules"))).click();
  await app.until(() => document.getElementById("apply-rules-list"));
  assertInert("apply-rules dialog");
});

test("the sync buttons carry the connections as JSON, intact", async () => {
  app = await openApp("/accounts");
  const holder = await app.until(() => document.querySelector("[data-controller=plaid-sync]"));
  assert.deepEqual(JSON.parse(holder.dataset.plaidSyncItemsValue), [
    { proxy_external_id: EVIL, cursor: EVIL },
  ]);
  assert.deepEqual(
    [...holder.querySelectorAll("button")].map((b) => [text(b), b.dataset.action]),
    [
      ["Sync All", "click->plaid-sync#sync"],
      ["Sync from Date", "click->plaid-sync#openSyncFromDate"],
    ],
  );
});
