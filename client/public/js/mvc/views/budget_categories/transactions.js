import { html, markup } from "slabkit";
import { pageHeader, card, scrollSentinel } from "../layouts/application.js";
import { formatCurrency } from "../shared/_helpers.js";
import { transactionRow } from "./transaction_row.js";
import { linkButton } from "../shared/link_button.js";

// A category's transactions, 30 at a time.
export function transactions({ category, month, rows, spent, pager }) {
  const back = month ? `/budgets/${month}` : "/budgets";
  const title = `${category.emoji ? `${category.emoji} ` : ""}${category.name}`;
  const header = rows.length
    ? html`<div class="flex items-center justify-between border-b-2 border-black px-4 py-2 text-sm font-bold">
        <span id="tx-count">${pager.countLabel}</span>
        <span>${formatCurrency(spent)} spent</span>
      </div>`
    : "";
  const list = html`<div id="transactions-list" class="divide-y divide-gray-200 px-4">${
    rows.length
      ? rows.map(transactionRow)
      : html`<p class="py-2 text-sm text-gray-500">No transactions.</p>`
  }</div>`;
  const sentinel = markup(pager.hasMore ? scrollSentinel() : "");
  return html`${markup(pageHeader(title, linkButton(back, "← Budget")))}${markup(
    card(html`${header}${list}${sentinel}`),
  )}`;
}
