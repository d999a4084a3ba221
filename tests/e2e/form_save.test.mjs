// An impatient user: Enter pressed twice, or the save button clicked twice,
// while a create form is still saving stores the record once.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { currentMonth, query, stopApp, visit } from "./support/page_helpers.mjs";

const ENTER = "\uE007";

let app;
let budget;
let group;
before(async () => {
  app = await startSignedIn();
  budget = await app.insert("budgets", { user_id: 1, month: `${currentMonth()}-01` });
  group = await app.insert("category_groups", { name: "Bills", position: 0 });
});
after(() => stopApp(app));

const session = () => app.session;
const count = async (table) => (await query(app, `SELECT COUNT(*) AS n FROM ${table}`))[0].n;

const CREATE_FORMS = [
  { path: "/transactions/new", form: "#new-transaction-form", table: "transactions", amount: "3" },
  { path: "/category_groups/new", form: "#new-group-form", table: "category_groups" },
  { path: "/sinking_funds/new", form: "#new-fund-form", table: "sinking_funds", amount: "90" },
  {
    path: () => `/budget_categories/new?budget_id=${budget}&category_group_id=${group}`,
    form: "#new-category-form",
    table: "budget_categories",
  },
];

async function openForm({ path, form, amount }) {
  await visit(app, typeof path === "function" ? path() : path, form);
  if (amount) {
    const field = await session().find(`${form} [name=amount], ${form} [name=goal_amount]`);
    await session().type(field, amount);
  }
  return session().find(`${form} [name=name]`);
}

// Waits until the form has gone (the page moved on) and the record is stored.
async function saved(form, table, before) {
  await waitFor(
    async () =>
      !(await session().execute("return Boolean(document.querySelector(arguments[0]))", [form])) &&
      (await count(table)) > before,
    { message: `${form} saved` },
  );
  // Give a second save, were one under way, the time to land.
  await new Promise((resolve) => setTimeout(resolve, 500));
}

test("Enter pressed twice in a create form stores one record", async () => {
  for (const entry of CREATE_FORMS) {
    const before = await count(entry.table);
    const name = await openForm(entry);
    await session().type(name, `Twice ${entry.table}${ENTER}${ENTER}`);
    await saved(entry.form, entry.table, before);
    assert.equal(await count(entry.table), before + 1, entry.form);
  }
});

test("a save button clicked twice stores one record and reads Saving… meanwhile", async () => {
  for (const entry of CREATE_FORMS) {
    const before = await count(entry.table);
    const name = await openForm(entry);
    await session().type(name, `Clicked ${entry.table}`);
    // Two clicks in one turn of the page: no await between them lets the
    // first save finish.
    const label = await session().execute(
      `const button = document.querySelector(arguments[0] + " [type=submit]");
       button.click();
       const during = button.textContent + "/" + button.disabled;
       button.click();
       document.querySelector(arguments[0]).requestSubmit();
       return during;`,
      [entry.form],
    );
    assert.equal(label, "Saving…/true", entry.form);
    await saved(entry.form, entry.table, before);
    assert.equal(await count(entry.table), before + 1, entry.form);
  }
});
