import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, text, settle, hostDouble } from "./app.mjs";
import { emptyDatabase, insert, insertTransaction, dbExec, row } from "../models/database.mjs";

let app;
beforeEach(emptyDatabase);
afterEach(() => {
  app?.close();
  app = null;
});

async function monthOfCategories(names) {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const ids = [];
  for (const name of names) {
    ids.push(await insert("budget_categories", { budget_id: budget, category_group_id: 1, name }));
  }
  await insert("category_groups", { id: 1, name: "All" });
  return ids;
}

async function openSplit(id) {
  app = await openApp(`/transactions/${id}/splits/new`);
  const form = await app.until(() => document.getElementById("splits-form"));
  await app.until(() => form.querySelector("[data-split-form-target=remaining]"));
  await settle(10);
  return form;
}

function typeAmounts(form, amounts) {
  const inputs = form.querySelectorAll('[name="splits[][amount]"]');
  amounts.forEach((value, i) => {
    inputs[i].value = value;
    inputs[i].dispatchEvent(new Event("input", { bubbles: true }));
  });
}

test("the split dialog tells live whether the shares add up", async () => {
  await monthOfCategories(["A", "B", "C"]);
  const id = await insertTransaction({ amount: 100, date: "2024-03-02" });
  const form = await openSplit(id);
  const status = form.querySelector("[data-split-form-target=remaining]");
  const save = form.querySelector("[data-split-form-target=submit]");
  assert.deepEqual([text(status), save.disabled], ["", true]);

  form.querySelector("[data-action$='#addRow']").click();
  await settle(); // the behaviour binds the new row's actions
  const cases = [
    [["33.33", "33.33", "33.33"], "$0.01 remaining", true, "text-red-600"],
    [["33.33", "33.33", "33.34"], "✓ Amounts match", false, "text-green-600"],
    [["50", "50", "0.01"], "$0.01 over", true, "text-red-600"],
    [["100", "", "x"], "✓ Amounts match", false, "text-green-600"],
  ];
  for (const [amounts, message, disabled, colour] of cases) {
    typeAmounts(form, amounts);
    assert.deepEqual([text(status), save.disabled], [message, disabled], amounts.join(" "));
    assert.ok(status.classList.contains(colour));
  }

  const remove = () => form.querySelectorAll("[data-action$='#removeRow']");
  remove()[0].click();
  assert.equal(remove().length, 2);
  remove()[0].click();
  assert.equal(remove().length, 2, "two rows stay");
});

test("saving splits replaces them, clears the category and reopens with the saved rows", async () => {
  const [a, b] = await monthOfCategories(["A", "B"]);
  const id = await insertTransaction({ amount: -42.5, date: "2024-03-02", budget_category_id: a });
  let form = await openSplit(id);
  assert.match(text(app.modal()), /\$42\.50/);
  const selects = form.querySelectorAll("select");
  selects[0].value = String(a);
  selects[1].value = String(b);
  typeAmounts(form, ["30", "12.5"]);
  form.requestSubmit();
  await app.until(
    () => window.location.pathname === "/transactions" && app.modal().children.length === 0,
  );

  assert.equal((await row("transactions", id)).budget_category_id, null);
  assert.deepEqual(
    await dbExec("SELECT budget_category_id, amount FROM transaction_splits ORDER BY id"),
    [
      { budget_category_id: a, amount: 30 },
      { budget_category_id: b, amount: 12.5 },
    ],
  );
  app.close();

  form = await openSplit(id);
  assert.deepEqual(
    [...form.querySelectorAll('[name="splits[][amount]"]')].map((i) => i.value),
    ["30", "12.5"],
  );
  assert.equal(form.querySelector("[data-split-form-target=submit]").disabled, false);
});

test("a save that does not add up is refused inside the dialog and writes nothing", async () => {
  const [a, b] = await monthOfCategories(["A", "B"]);
  const id = await insertTransaction({ amount: 100, date: "2024-03-02" });
  const form = await openSplit(id);
  form.querySelectorAll("select")[0].value = String(a);
  form.querySelectorAll("select")[1].value = String(b);
  typeAmounts(form, ["50", "40"]);
  form.requestSubmit();
  await app.until(() => /Split amounts must sum to \$100\.00/.test(text(app.modal())));
  assert.deepEqual(
    [...document.querySelectorAll('[name="splits[][amount]"]')].map((i) => i.value),
    ["50", "40"],
  );
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM transaction_splits"))[0].n, 0);
});

test("disconnect asks with the counts and deletes the connection, its accounts and their rows", async () => {
  const bank = await insert("plaid_items", {
    user_id: 1,
    institution_name: "Acme",
    proxy_external_id: "x",
  });
  const other = await insert("plaid_items", { user_id: 1, institution_name: "Zed" });
  const one = await insert("accounts", { plaid_item_id: bank, plaid_account_id: "1", name: "One" });
  const two = await insert("accounts", { plaid_item_id: bank, plaid_account_id: "2", name: "Two" });
  const kept = await insert("accounts", {
    plaid_item_id: other,
    plaid_account_id: "3",
    name: "Kept",
  });
  await insertTransaction({ account_id: one });
  await insertTransaction({ account_id: two, deleted_at: "2024-01-01T00:00:00.000Z" });
  await insertTransaction({ account_id: kept });

  app = await openApp("/accounts");
  const buttons = await app.until(() => {
    const found = document.querySelectorAll("[data-disconnect]");
    return found.length === 2 && found;
  });
  await settle(10);
  hostDouble.confirmAnswers = [false];
  buttons[0].click();
  await app.until(() => hostDouble.calls.some((c) => c.op === "dialogConfirm"));
  const asked = hostDouble.calls.filter((c) => c.op === "dialogConfirm").map((c) => c.args[0]);
  assert.deepEqual(asked, [
    "Disconnect Acme?\n\nThis will permanently delete 2 accounts and 1 transaction.\n\nThis cannot be undone.",
  ]);
  await settle(10);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM accounts"))[0].n, 3);

  hostDouble.confirmAnswers = [true];
  buttons[0].click();
  await app.until(async () => (await dbExec("SELECT COUNT(*) AS n FROM plaid_items"))[0].n === 1);
  assert.deepEqual(await dbExec("SELECT name FROM accounts"), [{ name: "Kept" }]);
  assert.equal((await dbExec("SELECT COUNT(*) AS n FROM transactions"))[0].n, 1);
  await app.until(() => document.querySelectorAll("[data-disconnect]").length === 1);
});

test("the accounts page without connections offers two links to connect a bank", async () => {
  app = await openApp("/accounts");
  await app.until(() => /No banks connected yet/.test(text(app.main())));
  const links = [...app.main().querySelectorAll("a[href='/banks/link']")].map(text);
  assert.deepEqual(links, ["Connect a Bank", "Connect a Bank"]);
  assert.equal(document.querySelector("[data-controller=plaid-sync]"), null);
});
