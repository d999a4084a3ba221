import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, settle, hostDouble } from "./app.mjs";
import { emptyDatabase, insert, insertTransaction, dbExec, row } from "../models/database.mjs";

let app;
beforeEach(emptyDatabase);
afterEach(() => app?.close());

async function monthWith(planned, income) {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await insert("category_groups", { name: "Bills" });
  for (const amount of planned) {
    await insert("budget_categories", {
      budget_id: budget,
      category_group_id: group,
      name: `Line ${amount}`,
      planned_amount: amount,
    });
  }
  await insertTransaction({ date: "2024-03-01", amount: -income, is_income: 1 });
  return { budget, group };
}

test("the To Assign tile is yellow with a tick at zero, red below and white above", async () => {
  const cases = [
    [[60, 40], 100, "bg-yellow-400", "$0.00 ✓", "text-black"],
    [[60, 40.01], 100, "bg-red-500", "-$0.01", "text-white"],
    [[60, 39.99], 100, "bg-white", "$0.01", "text-black"],
  ];
  for (const [planned, income, bg, value, colour] of cases) {
    await emptyDatabase();
    await monthWith(planned, income);
    app = await openApp("/budgets/2024-03");
    const button = await app.until(() => document.getElementById("income-modal-btn"));
    const tile = [...document.querySelectorAll(".sk-stat")][1];
    assert.ok(tile.classList.contains(bg), `${planned}: ${tile.className}`);
    assert.equal(text(tile), `To Assign ${value}`);
    assert.ok(tile.querySelector("p:last-child").classList.contains(colour));
    assert.match(text(button), /Income ↗ \$100\.00/);
    app.close();
  }
});

test("a new month shows every group empty, the copy button and ten months around it", async () => {
  await insert("category_groups", { name: "Home" });
  await insert("category_groups", { name: "Auto" });
  app = await openApp("/budgets/2024-01");
  await app.until(() => document.getElementById("budget-month-select"));

  const budgets = await dbExec("SELECT user_id, month, total_income FROM budgets");
  assert.deepEqual(budgets, [{ user_id: 1, month: "2024-01-01", total_income: 0 }]);
  assert.deepEqual([...app.main().querySelectorAll("[id^=group_] h2")].map(text), ["Auto", "Home"]);
  assert.equal(app.main().querySelectorAll("[id^=group_]").length, 2);
  assert.match(text(app.main()), /No categories yet\./);
  const copy = [...app.main().querySelectorAll("a")].find((a) => text(a).startsWith("Copy from"));
  assert.equal(text(copy), "Copy from December 2023");
  assert.equal(
    copy.getAttribute("data-navigate"),
    "/budget_categories/copy_from?month=2024-01&from_month=2023-12",
  );
  const options = [...document.querySelectorAll("#budget-month-select option")];
  assert.deepEqual(
    [options[0].value, options.at(-1).value, options.length],
    ["2023-07", "2024-04", 10],
  );
  assert.equal(document.querySelector("#budget-month-select").value, "2024-01");
});

test("a path that is not a month says so and creates no budget", async () => {
  for (const path of ["/budgets/anything", "/budgets/2024-13", "/budgets/2024-03-01"]) {
    app = await openApp(path);
    const main = await app.until(() => /is not a month/.test(text(app.main())) && app.main());
    assert.match(text(main), /YYYY-MM/);
    app.close();
  }
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM budgets"))[0].n, 0);
  app = null;
});

test("planned amounts edit in place: Escape restores, Enter saves, totals wait for a redraw", async () => {
  const { budget } = await monthWith([100], 100);
  const id = (await dbExec("SELECT id FROM budget_categories WHERE budget_id = ?", [budget]))[0].id;
  app = await openApp("/budgets/2024-03");
  const rowEl = await app.until(() => document.getElementById(`budget_category_${id}`));
  await app.until(() => rowEl.querySelector("[data-budget-category-target=planned]"));
  await settle(10);
  const planned = rowEl.querySelector("[data-budget-category-target=planned]");
  const input = rowEl.querySelector("[data-budget-category-target=input]");
  const key = (k) => input.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true }));

  planned.click();
  assert.ok(planned.classList.contains("hidden"));
  input.value = "250";
  key("Escape");
  input.dispatchEvent(new FocusEvent("blur"));
  await settle(10);
  assert.equal(text(planned), "$100.00");
  assert.ok(input.classList.contains("hidden"));
  assert.equal((await row("budget_categories", id)).planned_amount, 100);

  planned.click();
  input.value = "abc";
  key("Enter");
  input.dispatchEvent(new FocusEvent("blur"));
  await app.until(() => text(planned) === "$0.00");
  assert.equal((await row("budget_categories", id)).planned_amount, 0);
  const tiles = [...document.querySelectorAll(".sk-stat")].map(text);
  assert.deepEqual(tiles.slice(1), ["To Assign $0.00 ✓", "Assigned $100.00"]);
});

test("figures that are zero to the cent count as zero, not as a red -$0.00", async () => {
  // 12.34 + 45.67 + 12.34 adds up to 70.35000000000001, and a direct 0.1 plus
  // a split 0.2 to 0.30000000000000004.
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await insert("category_groups", { name: "Bills" });
  const plan = { budget_id: budget, category_group_id: group };
  await insert("budget_categories", { ...plan, name: "Rent", planned_amount: 70.05 });
  const food = await insert("budget_categories", { ...plan, name: "Food", planned_amount: 0.3 });
  for (const amount of [12.34, 45.67, 12.34]) {
    await insertTransaction({ date: "2024-03-05", amount: -amount, is_income: 1 });
  }
  await insertTransaction({ budget_category_id: food, amount: 0.1 });
  const split = await insertTransaction({ amount: 0.2 });
  await insert("transaction_splits", {
    transaction_id: split,
    budget_category_id: food,
    amount: 0.2,
  });

  app = await openApp("/budgets/2024-03");
  const rowEl = await app.until(() => document.getElementById(`budget_category_${food}`));
  const tile = [...document.querySelectorAll(".sk-stat")][1];
  assert.equal(text(tile), "To Assign $0.00 ✓");
  assert.ok(tile.classList.contains("bg-yellow-400"), tile.className);
  const left = rowEl.querySelector(".font-bold.text-right");
  assert.equal(text(left), "$0.00");
  assert.ok(left.classList.contains("text-black"), left.className);
  assert.ok(!rowEl.querySelector(".bg-red-600"), "the bar of a line spent to its plan is black");
});

test("a planned amount that fails to save stays open, and Enter saves it again", async () => {
  const { budget } = await monthWith([100], 100);
  const id = (await dbExec("SELECT id FROM budget_categories WHERE budget_id = ?", [budget]))[0].id;
  app = await openApp("/budgets/2024-03");
  const rowEl = await app.until(() => document.getElementById(`budget_category_${id}`));
  await settle(10);
  const planned = rowEl.querySelector("[data-budget-category-target=planned]");
  const input = rowEl.querySelector("[data-budget-category-target=input]");
  const behaviour = app.application.getControllerForElementAndIdentifier(rowEl, "budget-category");
  const enter = () => behaviour.saveEdit(new KeyboardEvent("keydown", { key: "Enter" }));

  hostDouble.failNext("execute", "disk full", (sql) => /UPDATE budget_categories/.test(sql));
  planned.click();
  input.value = "250";
  await assert.rejects(enter(), /disk full/);
  assert.ok(!input.classList.contains("hidden"), "the field stays open");
  assert.equal(text(planned), "$100.00");

  await enter();
  assert.equal(text(planned), "$250.00");
  assert.equal((await row("budget_categories", id)).planned_amount, 250);
});

// The copy is one transaction: the bar shows the count before and full after.
test("copying a month shows a bar that fills to the number of categories, then the month", async () => {
  const { group } = await monthWith([10, 20, 30], 0);
  app = await openApp("/budgets/2024-03");
  await app.until(() => document.getElementById("income-modal-btn"));
  // Every value given to a progress bar, with the bar's maximum.
  const seen = [];
  const Bar = app.dom.window.HTMLProgressElement.prototype;
  const value = Object.getOwnPropertyDescriptor(Bar, "value");
  Object.defineProperty(Bar, "value", {
    configurable: true,
    get() {
      return value.get.call(this);
    },
    set(v) {
      seen.push([v, this.max, this.id]);
      value.set.call(this, v);
    },
  });
  try {
    app.navigate("/budget_categories/copy_from?month=2024-04&from_month=2024-03");
    await app.until(() => window.location.pathname === "/budgets/2024-04", "the copied month");
    await app.until(() => document.getElementById("income-modal-btn"));
  } finally {
    Object.defineProperty(Bar, "value", value);
  }
  assert.deepEqual(seen, [
    [0, 3, "copy-progress"],
    [3, 3, "copy-progress"],
  ]);
  const copied = await dbExec(
    `SELECT c.name FROM budget_categories c JOIN budgets b ON b.id = c.budget_id
     WHERE b.month = '2024-04-01' AND c.category_group_id = ? ORDER BY c.name`,
    [group],
  );
  assert.deepEqual(
    copied.map((c) => c.name),
    ["Line 10", "Line 20", "Line 30"],
  );
});
