import { html, markup } from "slabkit";
import { pageHeader, formCard, formActions } from "../layouts/application.js";
import {
  formField,
  formInput,
  formSelect,
  formTextarea,
  currencyInput,
} from "../shared/_helpers.js";
import { linkButton } from "../shared/link_button.js";

function options(rows, first) {
  return html`<option value="">${first}</option>${rows.map(
    (r) => html`<option value="${r.id}">${r.name}</option>`,
  )}`;
}

// Options of the category selector, one per category row, labelled with the
// name only.
export function categoryChoiceOptions(categories) {
  return html`${categories.map((c) => html`<option value="${c.id}">${c.name}</option>`)}`;
}

// The hand-entry form. `today` is the UTC date, YYYY-MM-DD. `categories` are
// the rows the category selector starts with (see "offerEveryCategory").
export function newTransaction({ accounts, categories, today }) {
  const type = html`<fieldset class="mb-4">
    <legend class="mb-1 text-xs font-black uppercase tracking-widest">Type</legend>
    <div class="flex gap-4">
    <label class="flex items-center gap-2 font-bold"><input type="radio" name="transaction_type" value="expense" checked
      data-action="change->tx-type#toggle"> Expense</label>
    <label class="flex items-center gap-2 font-bold"><input type="radio" name="transaction_type" value="income"
      data-action="change->tx-type#toggle"> Income</label>
    </div>
  </fieldset>`;
  const field = (label, control) => markup(formField(label, control));
  const form = html`<form id="new-transaction-form" data-controller="tx-type" class="flex flex-col gap-4">
    ${type}
    ${field("Date", formInput(html`type="date" name="date" required value="${today}"`))}
    ${field("Description", formInput('name="name" required placeholder="e.g. Coffee, Grocery run"'))}
    ${field("Amount", currencyInput('name="amount" required placeholder="0.00"'))}
    ${field("Account", formSelect(options(accounts, "Cash (no account)"), 'name="account_id"'))}
    <div id="new-tx-category" data-tx-type-target="categoryField">
      ${field("Category", formSelect(options(categories, "— Unassigned —"), 'name="budget_category_id"'))}
    </div>
    ${field("Notes", formTextarea('name="notes" rows="2" placeholder="Optional note…"'))}
    ${markup(formActions("Add Transaction", { cancelHref: "/transactions" }))}
  </form>`;
  const cancel = linkButton("/transactions", "Cancel");
  return html`${markup(pageHeader("Add Transaction", cancel))}${markup(formCard(form))}`;
}
