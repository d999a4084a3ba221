import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, settle, hostDouble } from "./app.mjs";
import {
  emptyDatabase,
  insert,
  insertTransaction,
  dbExec,
  dbRun,
  row,
} from "../models/database.mjs";

let app;
beforeEach(emptyDatabase);
afterEach(() => {
  app?.close();
  app = null;
});

function fill(form, values) {
  for (const [name, value] of Object.entries(values)) {
    const field = form.querySelector(
      `[name="${name}"]${name === "transaction_type" ? `[value="${value}"]` : ""}`,
    );
    if (field.type === "radio" || field.type === "checkbox") {
      field.checked = true;
      field.dispatchEvent(new Event("change", { bubbles: true }));
    } else {
      field.value = value;
    }
  }
}

test("hand entry stores signed amounts, no category for income, and one Cash account", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const category = await insert("budget_categories", {
    budget_id: budget,
    category_group_id: 1,
    name: "Food",
  });
  const cases = [
    [{ transaction_type: "expense", amount: "12.50" }, 12.5, category],
    [{ transaction_type: "income", amount: "12.50" }, -12.5, null],
    [{ transaction_type: "expense", amount: "-12.50" }, 12.5, category],
    [{ transaction_type: "expense", amount: "lots" }, 0, category],
  ];
  for (const [values, amount, categoryId] of cases) {
    app = await openApp("/transactions/new");
    const form = await app.until(() => document.getElementById("new-transaction-form"));
    // March is not this month: its categories come after the form is drawn.
    await app.until(() =>
      form.querySelector(`[name="budget_category_id"] option[value="${category}"]`),
    );
    fill(form, {
      name: "Coffee",
      date: "2024-03-09",
      budget_category_id: String(category),
      notes: "",
      ...values,
    });
    const block = document.getElementById("new-tx-category");
    assert.equal(block.classList.contains("hidden"), values.transaction_type === "income");
    form.requestSubmit();
    await app.until(
      () => window.location.pathname === "/transactions" && document.getElementById("tx-count"),
    );
    app.close();
    app = null;
    const [stored] = await dbExec("SELECT * FROM transactions ORDER BY id DESC LIMIT 1");
    assert.deepEqual(
      [
        stored.amount,
        stored.budget_category_id,
        stored.is_income,
        stored.notes,
        stored.pending,
        stored.untracked,
      ],
      [amount, categoryId, values.transaction_type === "income" ? 1 : 0, null, 0, 0],
      JSON.stringify(values),
    );
  }
  const accounts = await dbExec("SELECT plaid_account_id FROM accounts");
  const items = await dbExec("SELECT institution_name FROM plaid_items");
  assert.deepEqual(
    [accounts, items],
    [[{ plaid_account_id: "cash" }], [{ institution_name: "Cash" }]],
  );
  assert.equal((await dbExec("SELECT COUNT(DISTINCT account_id) AS n FROM transactions"))[0].n, 1);
});

test("hand entry offers this month's categories at once, then every category of every month", async () => {
  const group = await insert("category_groups", { name: "Home" });
  const now = new Date();
  const monthOf = (back) =>
    new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - back, 1))
      .toISOString()
      .slice(0, 10);
  // A month ahead, this month, and more than two years back: several slices,
  // with rows on both sides of this month's block.
  const fixture = [
    [-1, ["Zoo", "Ahead"]],
    [0, ["Rent", "Food", "Food"]],
  ];
  for (let back = 1; back <= 30; back++) fixture.push([back, back % 7 ? ["Heat"] : []]);
  fixture.push([45, ["Books", "Gifts"]]);
  for (const [back, names] of fixture) {
    const budget = await insert("budgets", { user_id: 1, month: monthOf(back) });
    for (const name of names) {
      await insert("budget_categories", { budget_id: budget, category_group_id: group, name });
    }
  }
  const expected = (
    await dbExec(
      `SELECT c.id, c.name FROM budget_categories c JOIN budgets b ON b.id = c.budget_id
       ORDER BY b.month DESC, c.name ASC, c.id ASC`,
    )
  ).map((c) => [String(c.id), c.name]);
  const options = (select) => [...select.options].map((o) => [o.value, o.textContent]);

  const selector = () => document.querySelector('[name="budget_category_id"]');
  const filled = (length) => app.until(() => selector()?.options.length === length && selector());

  // The user chooses from this month, and is in the selector when the whole
  // list has been read: it comes when they leave, with their choice kept.
  app = await openApp("/transactions/new");
  const select = await app.until(selector);
  const thisMonth = expected.filter(([, name]) => ["Rent", "Food"].includes(name));
  assert.deepEqual(options(select), [["", "— Unassigned —"], ...thisMonth]);
  const food = thisMonth.find(([, name]) => name === "Food")[0];
  select.focus();
  select.value = food;
  await settle(100);
  assert.equal(selector(), select, "not while the user is in it");
  select.blur();
  const whole = await filled(expected.length + 1);
  assert.deepEqual(options(whole), [["", "— Unassigned —"], ...expected]);
  assert.deepEqual(
    [whole.value, whole.name, whole.className],
    [food, select.name, select.className],
  );

  // No budget in this month: only "— Unassigned —" at first, then the list.
  app.close();
  await dbRun("DELETE FROM budgets WHERE month = ?", [monthOf(0)]);
  const withoutThisMonth = expected.filter(([, name]) => !["Rent", "Food"].includes(name));
  app = await openApp("/transactions/new");
  assert.deepEqual(options(await app.until(selector)), [["", "— Unassigned —"]]);
  const again = await filled(withoutThisMonth.length + 1);
  assert.deepEqual(options(again), [["", "— Unassigned —"], ...withoutThisMonth]);
  assert.equal(again.value, "");
});

test("the filter form navigates with its non-empty fields, and the badge counts every unassigned row", async () => {
  const item = await insert("plaid_items", { user_id: 1, institution_name: "Bank" });
  const account = await insert("accounts", {
    plaid_item_id: item,
    plaid_account_id: "a",
    name: "Checking",
  });
  await insertTransaction({ name: "abc", date: "2024-12-03", account_id: account });
  await insertTransaction({ name: "other", date: "2024-11-03", account_id: account });
  await insertTransaction({ name: "income", date: "2024-12-03", is_income: 1 });
  app = await openApp("/transactions");
  const form = await app.until(() => document.getElementById("tx-filter-form"));
  await settle(10);
  assert.equal(
    text(app.main().querySelector("a[href='/transactions/unassigned']")),
    "2 unassigned",
  );

  fill(form, { month: "2024-12", account_id: String(account), q: "a_c" });
  form.requestSubmit();
  await app.until(
    () => window.location.search && text(document.getElementById("tx-count")) === "1–1 of 1",
  );
  assert.equal(window.location.search, `?month=2024-12&account_id=${account}&q=a_c`);
  assert.equal(
    text(app.main().querySelector("a[href='/transactions/unassigned']")),
    "2 unassigned",
  );
  assert.equal(document.querySelector("[name=q]").value, "a_c");
});

test("endless scroll appends 30 rows at a time and drops the sentinel at the end", async () => {
  for (let i = 0; i < 61; i++) {
    await insertTransaction({
      name: `Row ${i}`,
      date: `2024-03-${String(1 + (i % 28)).padStart(2, "0")}`,
    });
  }
  app = await openApp("/transactions/unassigned");
  const list = await app.until(() => document.getElementById("transactions-list"));
  const count = () => text(document.getElementById("tx-count"));
  assert.deepEqual([list.children.length, count()], [30, "1–30 of 61"]);

  app.dom.intersect(document.getElementById("scroll-sentinel"));
  await app.until(() => list.children.length === 60);
  assert.equal(count(), "1–60 of 61");
  assert.equal(list.nextElementSibling?.id, "scroll-sentinel");

  app.dom.intersect(document.getElementById("scroll-sentinel"));
  await app.until(() => list.children.length === 61);
  assert.equal(count(), "1–61 of 61");
  assert.equal(document.getElementById("scroll-sentinel"), null);
});

test("the list reads the categories of each page's months as the page comes", async () => {
  const group = await insert("category_groups", { name: "Home" });
  const names = {};
  for (const [month, categories] of [
    ["2024-03-01", ["Rent", "Food"]],
    ["2024-02-01", ["Heat"]],
    ["2024-01-01", ["Gifts", "Books"]],
  ]) {
    const budget = await insert("budgets", { user_id: 1, month });
    for (const name of categories) {
      names[name] = await insert("budget_categories", {
        budget_id: budget,
        category_group_id: group,
        name,
      });
    }
  }
  // 30 rows of March fill the first page; February and January come with the
  // next one.
  for (let i = 0; i < 30; i++) await insertTransaction({ date: "2024-03-10" });
  const february = await insertTransaction({ date: "2024-02-10", budget_category_id: names.Heat });
  const january = await insertTransaction({ date: "2024-01-10" });
  await insertTransaction({ date: "", name: "No date" });

  app = await openApp("/transactions/unassigned");
  const list = await app.until(() => document.getElementById("transactions-list"));
  await settle(10);
  const options = (id) => {
    const select = document.querySelector(`[data-transaction-assign-id-value="${id}"] select`);
    select.dispatchEvent(new FocusEvent("focus"));
    return [...select.options].map((o) => o.textContent);
  };
  assert.deepEqual(options(list.firstElementChild.dataset.transactionAssignIdValue), [
    "— Unassigned —",
    "Food",
    "Rent",
  ]);

  app.dom.intersect(document.getElementById("scroll-sentinel"));
  await app.until(() => list.children.length === 32);
  assert.deepEqual(options(january), ["— Unassigned —", "Books", "Gifts"]);

  app.close();
  app = await openApp("/transactions");
  const all = await app.until(() => document.getElementById("transactions-list"));
  app.dom.intersect(document.getElementById("scroll-sentinel"));
  await app.until(() => all.children.length === 33);
  const heat = document.querySelector(`[data-transaction-assign-id-value="${february}"] select`);
  assert.deepEqual(
    [heat.value, options(february)],
    [String(names.Heat), ["— Unassigned —", "Heat"]],
  );
});

test("card actions write the transaction and redraw the page", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const april = await insert("budgets", { user_id: 1, month: "2024-04-01" });
  const food = await insert("budget_categories", {
    budget_id: budget,
    category_group_id: 1,
    name: "Food",
  });
  await insert("budget_categories", { budget_id: budget, category_group_id: 1, name: "Auto" });
  await insert("budget_categories", { budget_id: april, category_group_id: 1, name: "Later" });
  const id = await insertTransaction({ date: "2024-03-04", amount: 20 });
  app = await openApp("/transactions?month=2024-03");
  const card = () => document.querySelector(`[data-transaction-assign-id-value="${id}"]`);
  const options = () => [...card().querySelector("select").options].map((o) => o.textContent);
  const select = await app.until(() => card()?.querySelector("select"));
  await settle(10);
  // The month's categories join the selector when it is first used.
  assert.deepEqual(options(), ["— Unassigned —"]);
  select.dispatchEvent(new FocusEvent("focus"));
  assert.deepEqual(options(), ["— Unassigned —", "Auto", "Food"]);

  const drawn = card();
  select.value = String(food);
  select.dispatchEvent(new Event("change", { bubbles: true }));
  await app.until(
    () => card() !== drawn && card()?.querySelector("select")?.value === String(food),
  );
  assert.equal((await row("transactions", id)).budget_category_id, food);
  assert.equal(window.location.search, "?month=2024-03");
  assert.deepEqual(options(), ["— Unassigned —", "Food"]);
  card().querySelector("select").dispatchEvent(new MouseEvent("mousedown"));
  assert.deepEqual(options(), ["— Unassigned —", "Auto", "Food"]);
  assert.equal(card().querySelector("select").value, String(food));

  await settle(10);
  card().querySelector("[data-action$='#markIncome']").click();
  await app.until(() => /Income Unmark/.test(text(card())));
  await settle(10);
  const marked = await row("transactions", id);
  assert.deepEqual([marked.is_income, marked.budget_category_id], [1, null]);
  assert.equal(card().querySelector("select, a[href$='/splits/new']"), null);
});

test("moving a date twice keeps the first original date; the same date writes nothing", async () => {
  const id = await insertTransaction({ date: "2024-03-31" });
  app = await openApp("/transactions");
  const move = async (date) => {
    const button = await app.until(() =>
      document.querySelector("[data-action$='transaction-edit-date#open']"),
    );
    await settle(10);
    button.click();
    const input = await app.until(() => document.getElementById("edit-date-input"));
    input.value = date;
    document.getElementById("edit-date-submit").click();
    await app.until(() => app.modal().children.length === 0);
    await settle(20);
  };
  const before = (await row("transactions", id)).updated_at;
  await move("2024-03-31");
  assert.equal((await row("transactions", id)).updated_at, before);
  await move("2024-04-01");
  await move("2024-04-05");
  const moved = await row("transactions", id);
  assert.deepEqual([moved.date, moved.original_date], ["2024-04-05", "2024-03-31"]);
  await app.until(() => /\(moved\)/.test(text(app.main())));
});
