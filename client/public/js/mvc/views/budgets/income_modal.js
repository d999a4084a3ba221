import { html, markup } from "slabkit";
import { modal, dividedList } from "../layouts/application.js";
import { formatCurrency, formatDate, monthLabel } from "../shared/_helpers.js";

function incomeRow(t) {
  return html`<div class="flex items-center justify-between gap-4 py-2">
    <div class="min-w-0">
      <div class="font-bold uppercase truncate">${t.merchant_name || t.name || ""}</div>
      <div class="text-xs text-gray-500">${formatDate(t.date)}</div>
    </div>
    <div class="font-bold text-green-600">+${formatCurrency(Math.abs(t.amount))}</div>
  </div>`;
}

// The month's income transactions (the budget's own total_income is not
// among them).
export function incomeModal(month, transactions) {
  const total = transactions.reduce((sum, t) => sum + Math.abs(t.amount), 0);
  const n = transactions.length;
  const subtitle = n
    ? `${n} transaction${n === 1 ? "" : "s"} · ${formatCurrency(total)} total`
    : "";
  const body = n
    ? dividedList(html`${transactions.map(incomeRow)}`)
    : html`<p class="text-sm text-gray-500">No income transactions this month.</p>`;
  return markup(
    modal(`Income — ${monthLabel(month)}`, body, {
      size: "2xl",
      scrollable: true,
      subtitle,
    }),
  );
}
