import { pageHeader, card, scrollSentinel } from "../layouts/application.js";
import { escape, formatCurrency } from "../shared/_helpers.js";
import { transactionRow } from "./transaction_row.js";
import { linkButton } from "../shared/link_button.js";

// A category's transactions, 30 at a time.
export function transactions({ category, month, rows, spent, pager }) {
  const back = month ? `/budgets/${month}` : "/budgets";
  const title = `${category.emoji ? `${escape(category.emoji)} ` : ""}${escape(category.name)}`;
  const header = rows.length
    ? `<div class="flex items-center justify-between border-b-2 border-black px-4 py-2 text-sm font-bold">
        <span id="tx-count">${escape(pager.countLabel)}</span>
        <span>${formatCurrency(spent)} spent</span>
      </div>`
    : "";
  const list = `<div id="transactions-list" class="divide-y divide-gray-200 px-4">${
    rows.length
      ? rows.map(transactionRow).join("")
      : `<p class="py-2 text-sm text-gray-500">No transactions.</p>`
  }</div>`;
  return (
    pageHeader(title, linkButton(back, "← Budget")) +
    card(header + list + (pager.hasMore ? scrollSentinel() : ""))
  );
}
