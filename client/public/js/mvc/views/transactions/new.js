import { pageHeader, formCard, formActions } from "../layouts/application.js";
import {
  escape,
  formField,
  formInput,
  formSelect,
  formTextarea,
  currencyInput,
} from "../shared/_helpers.js";

const SECONDARY_BTN =
  "inline-block border-2 border-black bg-white px-3 py-1.5 text-sm font-bold hover:bg-yellow-400";

function options(rows, first) {
  return (
    `<option value="">${first}</option>` +
    rows.map((r) => `<option value="${r.id}">${escape(r.name ?? "")}</option>`).join("")
  );
}

// The hand-entry form. `today` is the UTC date, YYYY-MM-DD.
export function newTransaction({ accounts, categories, today }) {
  const type = `<div class="flex gap-4">
    <label class="flex items-center gap-2 font-bold"><input type="radio" name="transaction_type" value="expense" checked
      data-action="change->tx-type#toggle"> Expense</label>
    <label class="flex items-center gap-2 font-bold"><input type="radio" name="transaction_type" value="income"
      data-action="change->tx-type#toggle"> Income</label>
  </div>`;
  const form = `<form id="new-transaction-form" data-controller="tx-type" class="flex flex-col gap-4">
    ${formField("Type", type)}
    ${formField("Date", formInput(`type="date" name="date" required value="${escape(today)}"`))}
    ${formField("Description", formInput('name="name" required placeholder="e.g. Coffee, Grocery run"'))}
    ${formField("Amount", currencyInput('name="amount" required placeholder="0.00"'))}
    ${formField("Account", formSelect(options(accounts, "Cash (no account)"), 'name="account_id"'))}
    <div id="new-tx-category" data-tx-type-target="categoryField">
      ${formField("Category", formSelect(options(categories, "— Unassigned —"), 'name="budget_category_id"'))}
    </div>
    ${formField("Notes", formTextarea('name="notes" rows="2" placeholder="Optional note…"'))}
    ${formActions("Add Transaction", { cancelHref: "/transactions" })}
  </form>`;
  const cancel = `<a href="/transactions" data-navigate="/transactions" class="${SECONDARY_BTN}">Cancel</a>`;
  return pageHeader("Add Transaction", cancel) + formCard(form);
}
