import { html, markup } from "slabkit";
import { formatCurrency, formatDate, progressBar } from "../shared/_helpers.js";
import { cents } from "../../money.js";
import { displayAmount } from "../shared/display_amount.js";

const num = (v) => Number(v) || 0;
const percentOf = (part, whole) =>
  whole > 0 ? Math.min(100, (part / whole) * 100).toFixed(1) : "0.0";

// Planned minus spent below 0, to the cent.
export function isOverBudget(category) {
  return cents(num(category.planned_amount) - num(category.spent)) < 0;
}

export function categoryRow(category) {
  const planned = num(category.planned_amount);
  const spent = num(category.spent);
  const over = isOverBudget(category);
  const emoji = category.emoji
    ? html`<span class="w-6 shrink-0 text-center">${category.emoji}</span>`
    : "";
  return html`<div class="py-3" data-dashboard-category="${category.id}">
  <div class="mb-1 flex items-center justify-between gap-2">
    <div class="flex min-w-0 items-center gap-2">${emoji}<span class="truncate text-sm font-bold uppercase">${category.name}</span></div>
    <span class="whitespace-nowrap font-mono text-sm ${over ? "text-red-600" : "text-gray-500"}">${formatCurrency(spent)} / ${formatCurrency(planned)}</span>
  </div>
  ${markup(progressBar(percentOf(spent, planned), over ? "bg-red-600" : "bg-black"))}
</div>`;
}

// `label` is the name of the transaction's category among this month's, if any.
export function transactionRow(transaction, label) {
  const title = transaction.merchant_name || transaction.name || "";
  return html`<div class="flex items-center justify-between gap-2 py-3" data-dashboard-transaction="${transaction.id}">
  <div class="min-w-0">
    <p class="truncate text-sm font-bold uppercase">${title}</p>
    <p class="text-xs text-gray-500">${formatDate(transaction.date)} · ${label ?? "Unassigned"}</p>
  </div>
  ${displayAmount(transaction.amount, "whitespace-nowrap text-sm font-black")}
</div>`;
}

export function accountRow(account) {
  return html`<div class="flex items-center justify-between gap-2 py-3" data-dashboard-account="${account.id}">
  <div class="min-w-0">
    <p class="truncate text-sm font-bold uppercase">${account.name}</p>
    <p class="text-xs text-gray-500">${account.institution_name}</p>
  </div>
  <span class="whitespace-nowrap text-sm font-black">${formatCurrency(num(account.current_balance))}</span>
</div>`;
}

export function fundRow(fund) {
  const icon = fund.emoji ? `${fund.emoji} ` : "";
  const current = num(fund.current_amount);
  const goal = num(fund.goal_amount);
  return html`<div class="py-3" data-dashboard-fund="${fund.id}">
  <div class="mb-1 flex items-center justify-between gap-2">
    <span class="truncate text-sm font-bold uppercase">${icon}${fund.name}</span>
    <span class="whitespace-nowrap font-mono text-sm">${formatCurrency(current)} / ${formatCurrency(goal)}</span>
  </div>
  ${markup(progressBar(percentOf(current, goal)))}
</div>`;
}
