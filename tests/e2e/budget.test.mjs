// Budget month page through the real program: groups and categories made
// through the forms, the summary tiles and their colours, planned amounts
// edited in place, and copying a month.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";

const ENTER = "\uE007";
const ESCAPE = "\uE00C";

let app;
before(async () => {
  app = await startSignedIn();
});
after(() => app?.stop());

async function tile(index) {
  return app.session.execute(
    `const t = document.querySelectorAll(".sk-stat")[arguments[0]];
     return { text: t.innerText.replace(/\\s+/g, " ").trim(), bg: t.className.match(/bg-[a-z]+-?\\d*/)[0],
              value: getComputedStyle(t.querySelector("p:last-child")).color };`,
    [index],
  );
}

async function submitModalForm(formId, fields) {
  const form = await app.waitFor(`#${formId}`);
  for (const [name, value] of Object.entries(fields)) {
    const input = await app.session.find(`[name="${name}"]`, form);
    await app.session.clear(input);
    await app.session.type(input, value);
  }
  await app.session.click(await app.session.find("button[type=submit]", form));
}

test("groups and categories made in the forms show with the right tiles", async () => {
  await app.insert("transactions", {
    account_id: 1,
    name: "Salary",
    amount: -1000,
    date: "2024-03-01",
    is_income: 1,
  });
  await app.go("/budgets/2024-03");
  await app.waitFor("#income-modal-btn");
  assert.match(await app.textOf("main"), /Copy from February 2024/i);

  await app.session.click(await app.waitFor("a[data-navigate='/category_groups/new']"));
  await submitModalForm("new-group-form", { name: "Home" });
  // A new group returns to the current month; come back to March.
  await app.waitFor("[id^=group_]");
  await app.go("/budgets/2024-03");
  const add = await app.waitFor("a[data-navigate^='/budget_categories/new']");
  await app.session.click(add);
  await submitModalForm("new-category-form", { emoji: "★", name: "Rent", planned_amount: "600" });
  await app.at("/budgets/2024-03", "[id^=budget_category_]");
  await app.session.click(await app.waitFor("a[data-navigate^='/budget_categories/new']"));
  await submitModalForm("new-category-form", { name: "Food", planned_amount: "400" });
  await waitFor(async () => (await app.session.findAll("[id^=budget_category_]")).length === 2);

  assert.deepEqual(await tile(1), {
    text: "TO ASSIGN $0.00 ✓",
    bg: "bg-yellow-400",
    value: "rgb(0, 0, 0)",
  });
  assert.match((await tile(0)).text, /INCOME ↗ \$1,000\.00/);
  assert.match((await tile(2)).text, /ASSIGNED \$1,000\.00/);
  assert.doesNotMatch(await app.textOf("main"), /Copy from/i);
});

test("a planned amount edits in place; the tiles follow only on the next drawing", async () => {
  const [food] = await app.sql("SELECT id FROM budget_categories WHERE name = 'Food'");
  const row = `#budget_category_${food.id}`;
  const planned = await app.waitFor(`${row} [data-budget-category-target=planned]`);
  const input = await app.session.find(`${row} [data-budget-category-target=input]`);

  await app.session.click(planned);
  await app.session.type(input, "999");
  await app.session.type(input, ESCAPE);
  assert.equal(await app.session.text(planned), "$400.00");
  assert.equal(
    (await app.sql("SELECT planned_amount FROM budget_categories WHERE id = ?", [food.id]))[0]
      .planned_amount,
    400,
  );

  // The edit selects the amount, so typing replaces it (clearing would blur
  // the field, which saves).
  await app.session.click(planned);
  await app.session.type(input, "400.01" + ENTER);
  await waitFor(async () => (await app.session.text(planned)) === "$400.01");
  assert.equal((await tile(1)).text, "TO ASSIGN $0.00 ✓", "unchanged until drawn again");

  await app.go("/budgets/2024-03");
  await waitFor(async () => (await tile(1)).bg === "bg-red-500");
  assert.deepEqual(await tile(1), {
    text: "TO ASSIGN -$0.01",
    bg: "bg-red-500",
    value: "rgb(255, 255, 255)",
  });
});

test("copying last month's categories fills an empty month once", async () => {
  await app.go("/budgets/2024-04");
  const copy = await app.waitFor("a[data-navigate^='/budget_categories/copy_from']");
  assert.equal(await app.session.text(copy), "COPY FROM MARCH 2024");
  await app.session.click(copy);
  await app.at("/budgets/2024-04", "[id^=budget_category_]");
  const rows = await app.sql(
    `SELECT c.name, c.emoji, c.planned_amount FROM budget_categories c
     JOIN budgets b ON b.id = c.budget_id WHERE b.month = '2024-04-01' ORDER BY c.name`,
  );
  assert.deepEqual(rows, [
    { name: "Food", emoji: null, planned_amount: 400.01 },
    { name: "Rent", emoji: "★", planned_amount: 600 },
  ]);
  assert.equal(
    (await app.session.findAll("a[data-navigate^='/budget_categories/copy_from']")).length,
    0,
  );
});
