import { test, afterEach, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text } from "../pages/app.mjs";
import { emptyDatabase, insert } from "../models/database.mjs";
import { currentMonth } from "../../public/js/slabkit/index.js";

let app;
beforeEach(emptyDatabase);
afterEach(() => app?.close());

// Planned amounts and spending to the cent whose binary sums are a hair off:
// the plans add up to 249.56000000000003 in this order, and Food's spending
// to 79.21000000000001.
const CATEGORIES = [
  ["A", 12.34, [12.34]],
  ["Food", 79.21, [12.34, 66.67, 0.2]],
  ["Rent", 100, [100.01]],
  ["Savings", 45.67, [45.67]],
  ["Travel", 12.34, [12.34]],
];

test("the summary and the over-budget alert compare figures to the cent", async () => {
  const month = currentMonth();
  await insert("budgets", { user_id: 1, month: `${month}-01`, total_income: 249.56 });
  await insert("category_groups", { name: "Home", position: 0 });
  for (const [i, [name, planned, spent]] of CATEGORIES.entries()) {
    await insert("budget_categories", {
      budget_id: 1,
      category_group_id: 1,
      name,
      planned_amount: planned,
    });
    for (const amount of spent) {
      await insert("transactions", {
        account_id: 1,
        budget_category_id: i + 1,
        name: "t",
        amount,
        date: `${month}-02`,
      });
    }
  }

  app = await openApp("/");
  await app.until(() => document.getElementById("income-modal-btn"));
  const tiles = [...app.main().querySelectorAll(".sk-stat")];
  assert.deepEqual(
    tiles.map((t) => text(t)),
    ["Income ↗ $249.56", "Spent $249.57", "Remaining -$0.01", "To Assign $0.00 ✓"],
  );
  assert.ok(tiles[2].innerHTML.includes("text-red-600"), "remaining below 0 is red");
  assert.ok(tiles[3].classList.contains("bg-yellow-400"), "nothing left to assign is yellow");
  assert.equal(text(document.getElementById("over-budget-list")), "Rent");
});
