import { escape, formatCurrency, formatDate } from "../shared/_helpers.js";
import { moveDateButton } from "../transactions/move_date_button.js";

// The shown amount is the stored one negated: money in is positive.
export function displayAmount(amount) {
  // An amount of 0 negates to -0, which would read "+-$0.00".
  const shown = -(Number(amount) || 0) || 0;
  return shown >= 0
    ? `<span class="font-bold text-green-600">+${formatCurrency(shown)}</span>`
    : `<span class="font-bold text-red-600">${formatCurrency(shown)}</span>`;
}

// One row of a category's transaction list.
export function transactionRow(t) {
  return `<div class="flex items-center justify-between gap-4 py-2">
    <div class="min-w-0">
      <div class="truncate font-bold uppercase">${escape(t.merchant_name || t.name || "")}</div>
      <div class="flex items-center gap-1 text-xs text-gray-500">
        ${moveDateButton(t)}
        <span>${escape(formatDate(t.date))}${t.original_date ? " (moved)" : ""}</span>
      </div>
    </div>
    ${displayAmount(t.amount)}
  </div>`;
}
