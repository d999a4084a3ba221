import { html } from "slabkit";
import { formatDate } from "../shared/_helpers.js";
import { displayAmount } from "../shared/display_amount.js";
import { moveDateButton } from "./move_date_button.js";
import { initialOptions } from "./category_options.js";

const SMALL_BTN =
  "border-2 border-black bg-white px-2 py-0.5 text-xs font-bold hover:bg-yellow-400";

function look(t) {
  const classes = [];
  if (t.pending) classes.push("opacity-60");
  if (t.is_income) classes.push("bg-yellow-50");
  if (t.untracked) classes.push("bg-gray-50", "opacity-60");
  return [...new Set(classes)].join(" ");
}

function categorySelect(t) {
  const month = String(t.date ?? "").slice(0, 7);
  return html`<select class="min-w-0 max-w-xs border-2 border-black bg-white px-2 py-1 text-sm"
    data-month="${month}"
    data-action="focus->transaction-assign#offer mousedown->transaction-assign#offer change->transaction-assign#assign"
    >${initialOptions(month, t.budget_category_id)}</select>`;
}

function categoryArea(t) {
  if (t.untracked) {
    return html`<span class="font-bold text-gray-600">↔ Transfer</span>
      <button type="button" class="${SMALL_BTN}" data-action="click->transaction-assign#unmarkTransfer">Unmark</button>`;
  }
  if (t.is_income) {
    return html`<span class="font-bold text-green-600">Income</span>
      <button type="button" class="${SMALL_BTN}" data-action="click->transaction-assign#unmarkIncome">Unmark</button>`;
  }
  const split = `/transactions/${t.id}/splits/new`;
  return html`${categorySelect(t)}
    <button type="button" class="${SMALL_BTN}" data-action="click->transaction-assign#markIncome">+ Income</button>
    <button type="button" class="${SMALL_BTN}" data-action="click->transaction-assign#markTransfer">↔ Transfer</button>
    <a href="${split}" data-navigate="${split}" class="${SMALL_BTN}">Split</a>`;
}

// One transaction of a list with its category actions. The selector offers
// the categories of the transaction's own month, which the page registered
// (offerCategories) before drawing the card.
export function transactionCard(t) {
  return html`<div class="px-3 py-3 ${look(t)}" data-controller="transaction-assign"
      data-transaction-assign-id-value="${Number(t.id)}">
    <div class="flex items-start justify-between gap-4">
      <div class="min-w-0 flex-1">
        <div class="truncate font-bold uppercase">${t.merchant_name || t.name || ""}</div>
        <div class="flex flex-wrap items-center gap-1 text-xs text-gray-500">
          ${moveDateButton(t)}
          <span>${formatDate(t.date)}${t.original_date ? " (moved)" : ""}</span>
          <span>· ${t.account_name}</span>
          ${t.pending ? html`<em>· Pending</em>` : ""}
        </div>
      </div>
      ${displayAmount(t.amount)}
    </div>
    <div class="mt-2 flex flex-wrap items-center gap-2 text-sm">${categoryArea(t)}</div>
  </div>`;
}
