import { html, markup } from "slabkit";
import { pageHeader, card, badgeLink, scrollSentinel } from "../layouts/application.js";
import { transactionCard } from "./transaction_card.js";
import { syncButtons } from "../accounts/sync_buttons.js";
import { linkButton, BUTTON_SECONDARY } from "../shared/link_button.js";

const FIELD = "border-2 border-black bg-white px-2 py-1 text-sm";
const LABEL = "flex flex-col gap-1 text-xs font-bold uppercase";

function filterForm(filters, accounts) {
  const accountOptions = accounts.map(
    (a) =>
      html`<option value="${a.id}"${String(a.id) === String(filters.account_id ?? "") ? " selected" : ""}>${a.name}</option>`,
  );
  const form = html`<form id="tx-filter-form" data-controller="auto-submit" class="flex flex-wrap items-end gap-3 p-4">
    <label class="${LABEL}">Month
      <input type="month" name="month" value="${filters.month}" class="${FIELD}"
        data-action="change->auto-submit#submitNow"></label>
    <label class="${LABEL}">Account
      <select name="account_id" class="${FIELD}" data-action="change->auto-submit#submitNow">
        <option value="">All accounts</option>${accountOptions}</select></label>
    <label class="${LABEL} flex-1">Search
      <input type="search" name="q" value="${filters.q}" placeholder="Merchant or name…"
        class="${FIELD}" data-action="input->auto-submit#submit"></label>
    <label class="flex items-center gap-2 py-1 text-sm font-bold">
      <input type="checkbox" name="unassigned" value="1"${filters.unassigned === "1" ? " checked" : ""}
        data-action="change->auto-submit#submitNow"> Unassigned only</label>
    <a href="/transactions" data-navigate="/transactions" class="py-1 text-sm font-bold underline">Clear</a>
  </form>`;
  return markup(card(form));
}

function listCard(rows, pager, emptyText) {
  const items = rows.length
    ? rows.map((t) => transactionCard(t))
    : html`<p class="px-3 py-2 text-sm text-gray-500">${emptyText}</p>`;
  return markup(
    card(
      html`<div id="transactions-list" class="divide-y divide-gray-200">${items}</div>${pager.hasMore ? markup(scrollSentinel()) : ""}`,
    ),
  );
}

function countLine(pager) {
  return html`<p id="tx-count" class="mb-2 text-sm font-bold text-gray-600">${pager.countLabel}</p>`;
}

// The transaction list with its filters.
export function index({ filters, rows, accounts, syncable, unassignedCount, pager }) {
  const actions = [
    syncButtons(syncable, [["Sync", "sync"]]),
    unassignedCount > 0
      ? markup(badgeLink(`${unassignedCount} unassigned`, "/transactions/unassigned"))
      : "",
    linkButton("/imports/new", "Import file"),
    linkButton("/transactions/new", "+ Add Transaction", { primary: true }),
  ];
  return html`${markup(pageHeader("Transactions", html`${actions}`))}${filterForm(filters, accounts)}${countLine(
    pager,
  )}${listCard(rows, pager, "No transactions found.")}`;
}

export function unassigned({ rows, pager }) {
  const actions = [
    linkButton("/transactions", "← All Transactions"),
    linkButton("/merchant_rules", "Merchant Rules"),
    html`<button type="button" id="apply-rules" class="${BUTTON_SECONDARY}">Apply rules</button>`,
  ];
  return html`${markup(pageHeader("Unassigned Transactions", html`${actions}`))}${countLine(
    pager,
  )}${listCard(rows, pager, "No unassigned transactions.")}`;
}
