import { html } from "slabkit";
import { formatCurrency } from "../shared/_helpers.js";

function drawerRow(t) {
  const colour = t.amount < 0 ? "text-green-600" : "text-red-600";
  return html`<div class="flex items-center justify-between gap-3 border-2 border-black bg-white px-3 py-1.5 text-sm">
    <span class="min-w-0 flex-1 truncate font-bold uppercase">${t.merchant_name || t.name || ""}</span>
    <span class="text-xs text-gray-500">${String(t.date ?? "").slice(0, 10)}</span>
    <span class="w-24 text-right font-bold ${colour}">${formatCurrency(Math.abs(t.amount))}</span>
  </div>`;
}

// The transactions drawer under a category row of the budget page.
export function categoryDrawer(transactions) {
  if (transactions.length === 0) {
    return html`<p class="px-3 py-2 text-sm text-gray-500">No transactions this month.</p>`;
  }
  const n = transactions.length;
  const total = transactions.reduce((sum, t) => sum + Math.abs(t.amount), 0);
  return html`<div class="mb-2 flex flex-col gap-1 pl-6">
    <div class="flex justify-between bg-black px-3 py-1 text-xs font-bold text-white">
      <span>${n} transaction${n === 1 ? "" : "s"}</span><span>${formatCurrency(total)} spent</span>
    </div>
    ${transactions.map(drawerRow)}
  </div>`;
}

export function drawerError(error) {
  return html`<p class="px-3 py-2 text-sm text-red-600">Error: ${error?.message ?? String(error)}</p>`;
}
