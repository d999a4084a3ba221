// Sinking funds: create through the form, add, use through the prompt, edit
// and delete with the confirmation.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { query, textOf, visit, stopApp } from "./support/page_helpers.mjs";

let app;
before(async () => {
  app = await startSignedIn();
});
after(() => stopApp(app));

const session = () => app.session;
const funds = () => query(app, "SELECT * FROM sinking_funds ORDER BY id");
const cardText = (id) => textOf(app, `#sinking_fund_${id}`);

async function fill(selector, text) {
  const field = await session().find(selector);
  await session().clear(field);
  await session().type(field, text);
}

test("a new fund is created from the form and listed", async () => {
  await visit(app, "/sinking_funds", "#main-content h1");
  assert.match(await textOf(app, "#main-content"), /No sinking funds yet\./);
  await session().click(await session().find("a[data-navigate='/sinking_funds/new']"));
  await waitFor(() =>
    session().execute("return Boolean(document.getElementById('new-fund-form'))"),
  );
  assert.equal(
    await session().execute("return document.activeElement.name"),
    "name",
    "the name field has the focus",
  );
  await fill("#new-fund-form [name=name]", "New Car");
  await fill("#new-fund-form [name=goal_amount]", "500");
  // Typed keys cannot carry an emoji, and a date field's keys depend on the locale.
  await session().execute(
    `const form = document.getElementById("new-fund-form");
     form.elements.emoji.value = "🚗";
     form.elements.target_date.value = "2025-03-15";`,
  );
  await session().click(await session().find("#new-fund-form button[type=submit]"));
  await waitFor(() =>
    session().execute("return Boolean(document.getElementById('sinking_fund_1'))"),
  );

  const [fund] = await funds();
  assert.deepEqual(
    [fund.name, fund.emoji, fund.goal_amount, fund.current_amount, fund.target_date, fund.notes],
    ["New Car", "🚗", 500, 0, "2025-03-15", null],
  );
  assert.match(await cardText(1), /^🚗 NEW CAR\s+Target: Mar 2025/);
  assert.match(await cardText(1), /\$0\.00 \/ \$500\.00 0% funded/);
  assert.ok((await session().url()).endsWith("/sinking_funds"));
});

test("adding money and using it through the prompt, never below 0", async () => {
  await fill("#sinking_fund_1 [name=amount]", "125");
  await session().click(await session().find("#sinking_fund_1 button[type=submit]"));
  await waitFor(async () => (await funds())[0].current_amount === 125);
  await waitFor(async () => /25% funded/.test(await cardText(1)));

  // A cancelled prompt takes nothing out.
  await session().click(await session().find("[data-fund-withdraw]"));
  await waitFor(async () => (await session().alertText()) === "Amount to withdraw:");
  await session().dismissAlert();

  await session().click(await session().find("[data-fund-withdraw]"));
  await waitFor(async () => (await session().alertText()) === "Amount to withdraw:");
  await session().command("POST", "/alert/text", { text: "25" });
  await session().acceptAlert();
  await waitFor(async () => /\$100\.00 \/ \$500\.00 20% funded/.test(await cardText(1)));

  await session().click(await session().find("[data-fund-withdraw]"));
  await waitFor(async () => (await session().alertText()) === "Amount to withdraw:");
  await session().command("POST", "/alert/text", { text: "800" });
  await session().acceptAlert();
  await waitFor(async () => (await funds())[0].current_amount === 0);
  await waitFor(async () => /\$0\.00 \/ \$500\.00 0% funded/.test(await cardText(1)));
});

test("the edit page changes the fund but not its saved amount", async () => {
  await session().click(await session().find("a[data-navigate='/sinking_funds/1/edit']"));
  await waitFor(() =>
    session().execute("return Boolean(document.getElementById('edit-fund-form'))"),
  );
  assert.equal(
    await session().execute("return document.querySelector('#edit-fund-form [name=name]').value"),
    "New Car",
  );
  await fill("#edit-fund-form [name=name]", "Used Car");
  await fill("#edit-fund-form [name=notes]", "cash only");
  await session().click(await session().find("#edit-fund-form button[type=submit]"));
  await waitFor(async () => (await funds())[0].name === "Used Car");
  const [fund] = await funds();
  assert.deepEqual([fund.notes, fund.goal_amount, fund.current_amount], ["cash only", 500, 0]);
  await waitFor(() =>
    session().execute("return Boolean(document.getElementById('sinking_fund_1'))"),
  );
});

test("/sinking_funds/N leads to the list, and delete asks first", async () => {
  await visit(app, "/sinking_funds/1", "#sinking_fund_1");
  assert.ok((await session().url()).endsWith("/sinking_funds"));

  await session().click(await session().find("[data-fund-delete]"));
  await waitFor(async () => (await session().alertText()) === 'Delete "Used Car"?');
  await session().dismissAlert();
  assert.equal((await funds()).length, 1);

  await session().click(await session().find("[data-fund-delete]"));
  await waitFor(async () => (await session().alertText()) === 'Delete "Used Car"?');
  await session().acceptAlert();
  await waitFor(async () => (await funds()).length === 0);
  await waitFor(async () => /No sinking funds yet\./.test(await textOf(app, "#main-content")));
});
