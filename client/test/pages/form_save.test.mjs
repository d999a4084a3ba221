import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, settle, hostDouble } from "./app.mjs";
import { emptyDatabase, insert, dbExec } from "../models/database.mjs";

let app;
beforeEach(emptyDatabase);
afterEach(() => {
  app?.close();
  app = null;
});

const count = async (table) => (await dbExec(`SELECT COUNT(*) AS n FROM ${table}`))[0].n;
const submitButton = (form) => form.querySelector('[type="submit"]');

async function openForm(path, id) {
  app = await openApp(path);
  const form = await app.until(() => document.getElementById(id), id);
  await settle(10);
  return form;
}

test("a create form submitted again while it saves stores one record and shows it is saving", async () => {
  const budget = await insert("budgets", { user_id: 1, month: "2024-03-01" });
  const group = await insert("category_groups", { name: "Bills", position: 0 });
  const forms = [
    ["/transactions/new", "new-transaction-form", "transactions", { name: "Coffee", amount: "3" }],
    ["/category_groups/new", "new-group-form", "category_groups", { name: "Fun" }],
    ["/sinking_funds/new", "new-fund-form", "sinking_funds", { name: "Trip", goal_amount: "9" }],
    [
      `/budget_categories/new?budget_id=${budget}&category_group_id=${group}`,
      "new-category-form",
      "budget_categories",
      { name: "Rent" },
    ],
  ];
  for (const [path, id, table, values] of forms) {
    const before = await count(table);
    const form = await openForm(path, id);
    for (const [name, value] of Object.entries(values)) form.elements[name].value = value;
    const label = submitButton(form).textContent;
    form.requestSubmit();
    assert.equal(submitButton(form).textContent, "Saving…", path);
    assert.equal(submitButton(form).disabled, true, path);
    form.requestSubmit();
    form.requestSubmit();
    await app.until(() => form.dataset.saving === undefined, path);
    await settle(20);
    assert.equal(await count(table), before + 1, `${path}: one record`);
    assert.equal(submitButton(form).textContent, label, path);
    app.close();
    app = null;
  }
});

test("a save that fails gives the form back, says why, and the next submit saves", async () => {
  const form = await openForm("/sinking_funds/new", "new-fund-form");
  form.elements.name.value = "Trip";
  hostDouble.failNext("execute", "database is locked", (sql) => /INSERT/.test(sql));
  form.requestSubmit();
  const message = await app.until(() => document.querySelector("#flash-container [data-failure]"));
  assert.match(message.textContent, /Something went wrong: .*database is locked/);
  assert.equal(submitButton(form).disabled, false);
  assert.equal(submitButton(form).textContent, "Create Fund");
  assert.equal(await count("sinking_funds"), 0);

  form.requestSubmit();
  await app.until(() => window.location.pathname === "/sinking_funds");
  // The list page loads its code on first use: let it draw before the window
  // goes away.
  await app.until(() => app.main().textContent.includes("Trip"), "the fund in the list");
  assert.equal(await count("sinking_funds"), 1);
});

test("a form's buttons come back as they were, a disabled one disabled", async () => {
  app = await openApp("/");
  const { onSave } = await import("../../public/js/mvc/form_save.js");
  document.getElementById("main-content").innerHTML = `<form id="f">
    <button type="submit" id="a">Save</button><button type="submit" id="b" disabled>Other</button>
  </form>`;
  const form = document.getElementById("f");
  let release;
  let saves = 0;
  onSave(form, () => {
    saves++;
    return new Promise((resolve) => (release = resolve));
  });
  form.requestSubmit();
  form.requestSubmit();
  assert.equal(form.getAttribute("aria-busy"), "true");
  assert.deepEqual(
    [...form.querySelectorAll("button")].map((b) => [b.textContent, b.disabled]),
    [
      ["Saving…", true],
      ["Saving…", true],
    ],
  );
  release();
  await settle(5);
  assert.equal(saves, 1);
  assert.equal(form.hasAttribute("aria-busy"), false);
  assert.deepEqual(
    [...form.querySelectorAll("button")].map((b) => [b.textContent, b.disabled]),
    [
      ["Save", false],
      ["Other", true],
    ],
  );
});
