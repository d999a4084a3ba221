import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, settle, hostDouble } from "./app.mjs";
import { emptyDatabase, insert, insertTransaction, dbExec, row } from "../models/database.mjs";
import { currentMonth } from "slabkit";

let app;
beforeEach(async () => {
  await emptyDatabase();
  hostDouble.calls = [];
});
afterEach(() => {
  app?.close();
  app = null;
});

// Waits until the budget page of the path is drawn.
function budgetPage(path) {
  return app.until(
    () => window.location.pathname === path && document.getElementById("budget-month-select"),
    path,
  );
}

const confirmations = () =>
  hostDouble.calls.filter((c) => c.op === "dialogConfirm").map((c) => c.args[0]);

test("a new category takes the group chosen in the form, not the link's", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const home = await insert("category_groups", { name: "Home" });
  const food = await insert("category_groups", { name: "Food" });
  app = await openApp(`/budget_categories/new?budget_id=${budget}&category_group_id=${home}`);
  const form = await app.until(() => document.getElementById("new-category-form"));
  assert.equal(form.querySelector("select").value, String(home));
  form.querySelector("[name=name]").value = "Groceries";
  form.querySelector("[name=planned_amount]").value = "";
  form.querySelector("select").value = String(food);
  form.requestSubmit();
  await budgetPage("/budgets/2024-03");
  const [created] = await dbExec("SELECT * FROM budget_categories");
  assert.deepEqual(
    [
      created.name,
      created.emoji,
      created.planned_amount,
      created.category_group_id,
      created.budget_id,
    ],
    ["Groceries", null, 0, food, budget],
  );
});

test("copy from a month without a budget creates the target and copies nothing; a bad month creates nothing", async () => {
  app = await openApp("/budget_categories/copy_from?month=2024-05&from_month=2024-04");
  await budgetPage("/budgets/2024-05");
  assert.deepEqual(await dbExec("SELECT month FROM budgets"), [{ month: "2024-05-01" }]);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM budget_categories"))[0].n, 0);
  app.close();

  app = await openApp("/budget_categories/copy_from?month=2024-5&from_month=2024-04");
  await app.until(() => /is not a month/.test(text(app.main())));
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM budgets"))[0].n, 1);
});

test("edit pages of rows that are gone say so", async () => {
  for (const [path, message] of [
    ["/budget_categories/999/edit", /no budget category with the id 999/],
    ["/budget_categories/999", /no budget category with the id 999/],
    ["/category_groups/999/edit", /no category group with the id 999/],
  ]) {
    app = await openApp(path);
    await app.until(() => message.test(text(app.main())), path);
    app.close();
    app = null;
  }
});

test("deleting asks first and goes back to the month", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-02-01" });
  const group = await insert("category_groups", { name: "Home" });
  const id = await insert("budget_categories", {
    budget_id: budget,
    category_group_id: group,
    name: "Rent",
  });
  app = await openApp(`/budget_categories/${id}/edit`);
  const button = await app.until(() => document.getElementById("delete-category-btn"));
  assert.match(text(app.main().querySelector("h1")), /^Edit: Rent$/);
  hostDouble.confirmAnswers = [false, true];
  button.click();
  await settle(20);
  assert.ok(await row("budget_categories", id));
  button.click();
  await budgetPage("/budgets/2024-02");
  assert.equal(await row("budget_categories", id), null);
  assert.deepEqual(confirmations(), ['Delete "Rent"?', 'Delete "Rent"?']);
  app.close();

  app = await openApp(`/category_groups/${group}/edit`);
  hostDouble.confirmAnswers = [true];
  (await app.until(() => document.getElementById("delete-group-btn"))).click();
  await budgetPage(`/budgets/${currentMonth()}`);
  assert.equal(await row("category_groups", group), null);
  assert.equal(confirmations().at(-1), 'Delete "Home"?');
});

test("a category row opens its drawer once and deletes with the shown name", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await insert("category_groups", { name: "Home" });
  const id = await insert("budget_categories", {
    budget_id: budget,
    category_group_id: group,
    name: "Rent",
  });
  await insertTransaction({ budget_category_id: id, amount: 900, name: "Landlord" });
  await insertTransaction({ budget_category_id: id, amount: -100, name: "Refund" });
  app = await openApp("/budgets/2024-03");
  const el = await app.until(() => document.getElementById(`budget_category_${id}`));
  await settle(10);
  const drawer = el.querySelector("[data-budget-category-target=drawer]");
  const chevron = el.querySelector("[data-budget-category-target=chevron]");
  const toggle = el.querySelector("[data-action*=toggleTransactions]");

  toggle.click();
  await app.until(() => !drawer.classList.contains("hidden"));
  assert.match(
    text(drawer),
    /^2 transactions \$1,000\.00 spent LANDLORD|^2 transactions \$1,000\.00 spent/,
  );
  assert.equal(chevron.style.transform, "rotate(90deg)");
  await insertTransaction({ budget_category_id: id, amount: 5 });
  toggle.click();
  toggle.click();
  await app.until(() => !drawer.classList.contains("hidden"));
  assert.match(text(drawer), /^2 transactions/, "filled once per drawing");

  hostDouble.confirmAnswers = [true];
  el.querySelector("[data-action$='budget-category#destroy']").click();
  await app.until(
    () =>
      !document.getElementById(`budget_category_${id}`) &&
      document.getElementById(`group_${group}`),
  );
  assert.deepEqual(confirmations(), ["Delete Rent?"]);
  assert.equal(await row("budget_categories", id), null);
});

test("a category's list loads 30 rows, then the last one, counting a split once", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const id = await insert("budget_categories", {
    budget_id: budget,
    category_group_id: 1,
    name: "Food",
    emoji: "🍎",
  });
  for (let i = 0; i < 30; i++) await insertTransaction({ budget_category_id: id, amount: 1 });
  const split = await insertTransaction({ amount: 50, date: "2024-03-01" });
  await insert("transaction_splits", { transaction_id: split, budget_category_id: id, amount: 10 });
  await insert("transaction_splits", { transaction_id: split, budget_category_id: id, amount: 15 });

  app = await openApp(`/budget_categories/${id}`);
  const list = await app.until(() => document.getElementById("transactions-list"));
  assert.equal(text(app.main().querySelector("h1")), "🍎 Food");
  assert.match(text(app.main()), /1–30 of 31 \$55\.00 spent/);
  assert.equal(list.children.length, 30);
  app.dom.intersect(document.getElementById("scroll-sentinel"));
  await app.until(() => list.children.length === 31);
  assert.equal(text(document.getElementById("tx-count")), "1–31 of 31");
  assert.equal(document.getElementById("scroll-sentinel"), null);
  assert.match(text(list.lastElementChild), /-\$50\.00$/);
});

test("a new group from a past month returns to the current month", async () => {
  app = await openApp("/budgets/2023-01");
  await app.until(() => document.getElementById("budget-month-select"));
  app.navigate("/category_groups/new");
  const form = await app.until(() => document.getElementById("new-group-form"));
  form.querySelector("[name=name]").value = "Savings";
  form.requestSubmit();
  await app.until(
    () =>
      window.location.pathname === `/budgets/${currentMonth()}` &&
      document.querySelector("[id^=group_]"),
  );
  assert.match(text(app.main()), /Savings edit \+ Category Planned Spent Left No categories yet\./);
  assert.deepEqual(await dbExec("SELECT name, position FROM category_groups"), [
    { name: "Savings", position: 0 },
  ]);
});
