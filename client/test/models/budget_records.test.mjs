import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { emptyDatabase, insert, insertTransaction, dbExec } from "./database.mjs";
import { Budget } from "../../public/js/mvc/models/budget.js";
import { BudgetCategory } from "../../public/js/mvc/models/budget_category.js";
import { CategoryGroup } from "../../public/js/mvc/models/category_group.js";

beforeEach(emptyDatabase);

async function category(attrs = {}) {
  const budgetId =
    attrs.budget_id ?? (await insert("budgets", { user_id: 1, month: "2024-03-01" }));
  const groupId = attrs.category_group_id ?? (await insert("category_groups", { name: "Food" }));
  return insert("budget_categories", {
    budget_id: budgetId,
    category_group_id: groupId,
    name: "Groceries",
    planned_amount: 100,
    ...attrs,
  });
}

test("findByMonth compares the first seven characters and prefers the lowest id", async () => {
  const first = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  await insert("budgets", { user_id: 2, month: "2024-03" });
  await insert("budgets", { user_id: 1, month: "2024-04-01" });
  for (const month of ["2024-03", "2024-03-01", "2024-03-15"]) {
    assert.equal((await Budget.findByMonth(month))?.id, first, month);
  }
  assert.equal(await Budget.findByMonth("2024-05"), null);
});

test("findOrCreateForMonth reuses any user's row and creates day 01 rows lazily", async () => {
  const other = await insert("budgets", { user_id: 7, month: "2024-03-01" });
  assert.equal((await Budget.findOrCreateForMonth("2024-03", 1)).id, other);

  const created = await Budget.findOrCreateForMonth("2024-06", 3);
  assert.deepEqual([created.month, created.user_id, created.total_income], ["2024-06-01", 3, 0]);
  assert.equal((await Budget.findOrCreateForMonth("2024-06", 3)).id, created.id);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM budgets"))[0].n, 2);
});

test("spent adds direct spending, refunds and split rows but not income", async () => {
  const id = await category();
  await insertTransaction({ budget_category_id: id, amount: 50 });
  await insertTransaction({ budget_category_id: id, amount: -20 });
  await insertTransaction({ budget_category_id: id, amount: -1000, is_income: 1 });
  const split = await insertTransaction({ amount: 80 });
  await insert("transaction_splits", { transaction_id: split, budget_category_id: id, amount: 30 });

  assert.equal(await BudgetCategory.spentAmount(id), 60);
});

test("spent skips soft-deleted direct rows but keeps the splits of deleted transactions", async () => {
  const id = await category();
  const empty = await category({ budget_id: 1, name: "Nothing" });
  await insertTransaction({
    budget_category_id: id,
    amount: 40,
    deleted_at: "2024-03-20T00:00:00.000Z",
  });
  const gone = await insertTransaction({ amount: 25, deleted_at: "2024-03-20T00:00:00.000Z" });
  await insert("transaction_splits", { transaction_id: gone, budget_category_id: id, amount: 25 });
  await insertTransaction({ budget_category_id: id, amount: 5, untracked: 1, pending: 1 });

  assert.equal(await BudgetCategory.spentAmount(id), 30);
  assert.equal(await BudgetCategory.spentAmount(empty), 0);
});

test("spentByBudget gives every category of the month the figure spentAmount gives", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const otherBudget = await insert("budgets", { user_id: 1, month: "2024-04-01" });
  const a = await category({ budget_id: budget, name: "A" });
  const b = await category({ budget_id: budget, name: "B" });
  const idle = await category({ budget_id: budget, name: "Idle" });
  const elsewhere = await category({ budget_id: otherBudget, name: "Elsewhere" });
  const cases = [
    { budget_category_id: a, amount: 50 },
    { budget_category_id: a, amount: -20 },
    { budget_category_id: a, amount: -1000, is_income: 1 },
    { budget_category_id: b, amount: 12.34 },
    { budget_category_id: b, amount: 99, deleted_at: "2024-03-02T00:00:00.000Z" },
    { budget_category_id: elsewhere, amount: 7 },
  ];
  for (const attrs of cases) await insertTransaction(attrs);
  const split = await insertTransaction({ amount: 60, deleted_at: "2024-03-02T00:00:00.000Z" });
  await insert("transaction_splits", { transaction_id: split, budget_category_id: a, amount: 30 });
  await insert("transaction_splits", { transaction_id: split, budget_category_id: b, amount: 30 });

  const spent = await BudgetCategory.spentByBudget(budget);
  assert.deepEqual([...spent.keys()].sort(), [a, b, idle].sort());
  for (const id of [a, b, idle]) {
    assert.equal(spent.get(id), await BudgetCategory.spentAmount(id), `category ${id}`);
  }
  assert.deepEqual([spent.get(a), spent.get(b), spent.get(idle)], [60, 42.34, 0]);
});

test("category lists join their budget or group and drop orphans", async () => {
  const march = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const april = await insert("budgets", { user_id: 1, month: "2024-04-01" });
  const bills = await insert("category_groups", { name: "Bills", position: 0 });
  const first = await insert("category_groups", { name: "Zeta", position: -1 });
  const gone = await insert("category_groups", { name: "Gone" });
  await category({ budget_id: march, category_group_id: bills, name: "apple" });
  await category({ budget_id: march, category_group_id: bills, name: "Zoo" });
  await category({ budget_id: march, category_group_id: first, name: "rent" });
  await category({ budget_id: march, category_group_id: gone, name: "Orphaned" });
  await category({ budget_id: april, category_group_id: bills, name: "Power" });
  await category({ budget_id: 999, category_group_id: bills, name: "No budget" });
  await dbExec("DELETE FROM category_groups WHERE id = ?", [gone]);

  const forMarch = await BudgetCategory.forBudget(march);
  assert.deepEqual(
    forMarch.map((c) => [c.name, c.group_name, c.group_position]),
    [
      ["rent", "Zeta", -1],
      ["Zoo", "Bills", 0],
      ["apple", "Bills", 0],
    ],
  );
  const all = await BudgetCategory.all();
  assert.deepEqual(
    all.map((c) => [c.budget_month, c.name]),
    [
      ["2024-04-01", "Power"],
      ["2024-03-01", "Orphaned"],
      ["2024-03-01", "Zoo"],
      ["2024-03-01", "apple"],
      ["2024-03-01", "rent"],
    ],
  );
});

test("choicesForMonths gives the rows of choices whose budget month begins with a month", async () => {
  const group = await insert("category_groups", { name: "Bills" });
  const budgets = {};
  for (const month of ["2024-03-01", "2024-03", "2024-04-01", "2023-12-01"]) {
    budgets[month] = await insert("budgets", { user_id: 1, month });
  }
  for (const [month, names] of Object.entries({
    "2024-03-01": ["rent", "Zoo", "apple", "apple"],
    "2024-03": ["Power"],
    "2024-04-01": ["Later"],
    "2023-12-01": ["Gifts", "Écoles"],
  })) {
    for (const name of names) {
      await category({ budget_id: budgets[month], category_group_id: group, name });
    }
  }
  const choices = await BudgetCategory.choices();
  const cases = [
    [["2024-03"]],
    [["2024-04", "2023-12", "2024-03"]],
    [["2024-03", "2024-03", ""]],
    [["2024"]],
    [["2024-05"]],
    [[]],
  ];
  for (const [months] of cases) {
    const expected = choices.filter((c) => months.some((m) => m && c.budget_month.startsWith(m)));
    assert.deepEqual(await BudgetCategory.choicesForMonths(months), expected, months.join());
  }
});

test("the narrower reads of choices give exactly its rows, names and order", async () => {
  const group = await insert("category_groups", { name: "Bills" });
  const budgets = {};
  for (const month of ["2024-03-01", "2024-03", "2024-04-01", "2023-12-01", "2021-01-01"]) {
    budgets[month] = await insert("budgets", { user_id: 1, month });
  }
  for (const [month, names] of Object.entries({
    "2024-03-01": ["rent", "Zoo", "apple", "apple", "\u{1F355} Pizza"],
    "2024-03": ["Power", "rent"],
    "2024-04-01": ["Later", "\uFF21 wide"],
    "2023-12-01": ["Gifts", "Écoles", "rent"],
    "2021-01-01": [],
  })) {
    for (const name of names) {
      await category({ budget_id: budgets[month], category_group_id: group, name });
    }
  }
  await category({ budget_id: 999, category_group_id: group, name: "No budget" });
  const choices = await BudgetCategory.choices();

  const months = await BudgetCategory.budgetMonths();
  assert.deepEqual(months, ["2024-04-01", "2024-03-01", "2024-03", "2023-12-01", "2021-01-01"]);
  for (const size of [1, 2, 4]) {
    const slices = [];
    for (let at = 0; at < months.length; at += size) {
      const run = months.slice(at, at + size);
      slices.push(...(await BudgetCategory.choicesBetween(run[0], run[run.length - 1])));
    }
    assert.deepEqual(slices, choices, `slices of ${size} months`);
  }

  for (const names of [["rent"], ["Écoles", "Later", "rent", "rent"], ["nobody"], []]) {
    const expected = choices.filter((c) => names.includes(c.name));
    assert.deepEqual(await BudgetCategory.choicesNamed(names), expected, names.join());
  }

  // JavaScript's sort orders by UTF-16 units, SQLite by UTF-8 bytes: the
  // emoji and the wide letter come in opposite orders.
  assert.deepEqual(
    await BudgetCategory.choiceNames(),
    [...new Set(choices.map((c) => c.name))].sort(),
  );
});

test("copyFromBudget copies name, emoji, plan and group, adding to what is there", async () => {
  const from = await insert("budgets", { user_id: 1, month: "2024-02-01" });
  const to = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const empty = await insert("budgets", { user_id: 1, month: "2024-01-01" });
  const group = await insert("category_groups", { name: "Home" });
  await category({
    budget_id: from,
    category_group_id: group,
    name: "Rent",
    emoji: "🏠",
    planned_amount: 900,
  });
  await category({
    budget_id: from,
    category_group_id: group,
    name: "Power",
    planned_amount: 60.5,
  });

  await BudgetCategory.copyFromBudget(empty, to);
  assert.equal((await BudgetCategory.forBudget(to)).length, 0);

  await BudgetCategory.copyFromBudget(from, to);
  await BudgetCategory.copyFromBudget(from, to);
  const copied = await BudgetCategory.forBudget(to);
  assert.deepEqual(
    copied.map((c) => [c.name, c.emoji, c.planned_amount, c.category_group_id]),
    [
      ["Power", null, 60.5, group],
      ["Power", null, 60.5, group],
      ["Rent", "🏠", 900, group],
      ["Rent", "🏠", 900, group],
    ],
  );
  assert.equal((await BudgetCategory.forBudget(from)).length, 2);
});

test("copyFromBudget writes the whole month or nothing", async () => {
  const from = await insert("budgets", { user_id: 1, month: "2024-02-01" });
  const to = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await insert("category_groups", { name: "Home" });
  for (const name of ["Rent", "Power", "Water"]) {
    await category({ budget_id: from, category_group_id: group, name });
  }
  // The second line's insert fails, as a full disk would fail it.
  await dbExec(`CREATE TRIGGER refuse_power BEFORE INSERT ON budget_categories
                WHEN NEW.name = 'Power' AND NEW.budget_id = ${to}
                BEGIN SELECT RAISE(ABORT, 'disk full'); END`);
  await assert.rejects(BudgetCategory.copyFromBudget(from, to), /disk full/);
  assert.deepEqual(await BudgetCategory.forBudget(to), []);
});

test("groups sort by position, then by binary name order", async () => {
  await insert("category_groups", { name: "apple" });
  await insert("category_groups", { name: "Zoo" });
  await insert("category_groups", { name: "Auto" });
  await insert("category_groups", { name: "later", position: 2 });
  assert.deepEqual(
    (await CategoryGroup.all()).map((g) => g.name),
    ["Auto", "Zoo", "apple", "later"],
  );
});

test("a category of a deleted group leaves forBudget but stays in all", async () => {
  const group = await insert("category_groups", { name: "Temp" });
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  await category({ budget_id: budget, category_group_id: group, name: "Kept" });
  await CategoryGroup.destroy(group);
  assert.deepEqual(await BudgetCategory.forBudget(budget), []);
  assert.deepEqual(
    (await BudgetCategory.all()).map((c) => c.name),
    ["Kept"],
  );
});
