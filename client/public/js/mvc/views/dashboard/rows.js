import { escape, formatCurrency, formatDate, progressBar } from "slabkit";

const num = (v) => Number(v) || 0;
const pctOf = (part, whole) => (whole > 0 ? Math.min(100, (part / whole) * 100).toFixed(1) : "0.0");

export function isOverBudget(category) {
  return num(category.planned_amount) - num(category.spent) < 0;
}

export function categoryRow(category) {
  const planned = num(category.planned_amount);
  const spent = num(category.spent);
  const over = isOverBudget(category);
  const emoji = category.emoji
    ? `<span class="w-6 shrink-0 text-center">${escape(category.emoji)}</span>`
    : "";
  return `
<div class="px-4 py-3 dashboard-category" id="dashboard_category_${category.id}">
  <div class="flex items-center justify-between gap-2 mb-1">
    <div class="flex items-center gap-2 min-w-0">${emoji}<span class="text-sm font-bold uppercase truncate">${escape(category.name)}</span></div>
    <span class="text-sm font-mono whitespace-nowrap ${over ? "text-red-600" : "text-gray-500"}">${formatCurrency(spent)} / ${formatCurrency(planned)}</span>
  </div>
  ${progressBar(pctOf(spent, planned), over ? "bg-red-600" : "bg-black")}
</div>`;
}

export function transactionRow(transaction, label) {
  const title = transaction.merchant_name || transaction.name || "";
  const shown = -num(transaction.amount);
  const amount =
    shown >= 0
      ? `<span class="text-sm font-black text-green-600">+${formatCurrency(shown)}</span>`
      : `<span class="text-sm font-black text-red-600">${formatCurrency(shown)}</span>`;
  return `
<div class="px-4 py-3 flex items-center justify-between gap-2 dashboard-transaction">
  <div class="min-w-0">
    <p class="text-sm font-bold uppercase truncate">${escape(title)}</p>
    <p class="text-xs text-gray-500">${escape(formatDate(transaction.date))} · ${escape(label ?? "Unassigned")}</p>
  </div>
  ${amount}
</div>`;
}

export function accountRow(account) {
  return `
<div class="px-4 py-3 flex items-center justify-between gap-2 dashboard-account">
  <div class="min-w-0">
    <p class="text-sm font-bold uppercase truncate">${escape(account.name ?? "")}</p>
    <p class="text-xs text-gray-500">${escape(account.institution_name ?? "")}</p>
  </div>
  <span class="text-sm font-black">${formatCurrency(num(account.current_balance))}</span>
</div>`;
}

export function fundRow(fund) {
  const icon = fund.emoji ? `${escape(fund.emoji)} ` : "";
  return `
<div class="px-4 py-3 dashboard-fund">
  <div class="flex items-center justify-between gap-2 mb-1">
    <span class="text-sm font-bold uppercase truncate">${icon}${escape(fund.name)}</span>
    <span class="text-sm font-mono whitespace-nowrap">${formatCurrency(num(fund.current_amount))} / ${formatCurrency(num(fund.goal_amount))}</span>
  </div>
  ${progressBar(pctOf(num(fund.current_amount), num(fund.goal_amount)))}
</div>`;
}
