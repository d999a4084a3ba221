import { html } from "slabkit";
import { formatDate } from "../shared/_helpers.js";
import { displayAmount } from "../shared/display_amount.js";
import { moveDateButton } from "../transactions/move_date_button.js";

// One row of a category's transaction list.
export function transactionRow(t) {
  return html`<div class="flex items-center justify-between gap-4 py-2">
    <div class="min-w-0">
      <div class="truncate font-bold uppercase">${t.merchant_name || t.name || ""}</div>
      <div class="flex items-center gap-1 text-xs text-gray-500">
        ${moveDateButton(t)}
        <span>${formatDate(t.date)}${t.original_date ? " (moved)" : ""}</span>
      </div>
    </div>
    ${displayAmount(t.amount)}
  </div>`;
}
