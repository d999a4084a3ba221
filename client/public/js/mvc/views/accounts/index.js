import {
  pageHeader,
  card,
  cardWithHeader,
  dividedList,
  dataRow,
  emptyState,
  inlineEmptyState,
} from "../layouts/application.js";
import { escape, formatCurrency } from "../shared/_helpers.js";
import { syncButtons } from "./sync_buttons.js";
import { linkButton } from "../shared/link_button.js";

const DISCONNECT_BTN =
  "border-2 border-red-600 bg-white px-2 py-0.5 text-xs font-bold text-red-600 hover:bg-red-600 hover:text-white";

const connectLink = () => linkButton("/banks/link", "Connect a Bank", { primary: true });

function accountRow(a) {
  const current = a.current_balance ?? 0;
  const available =
    a.available_balance !== null &&
    a.available_balance !== undefined &&
    a.available_balance !== current
      ? `<div class="text-xs text-gray-500">${formatCurrency(a.available_balance)} available</div>`
      : "";
  const left = `<div class="font-bold uppercase">${escape(a.name ?? "")}</div>
    <div class="text-xs capitalize text-gray-500">${escape(a.account_type ?? "")} · ${escape(a.subtype ?? "")}</div>`;
  const right = `<div class="text-right"><div class="font-bold">${formatCurrency(current)}</div>${available}</div>`;
  return dataRow(left, right);
}

function connectionCard(item, accounts) {
  const disconnect = `<button type="button" class="${DISCONNECT_BTN}" data-disconnect
    data-plaid-item-id="${Number(item.id)}" data-institution-name="${escape(item.institution_name ?? "")}">Disconnect</button>`;
  const body = accounts.length
    ? dividedList(accounts.map(accountRow).join(""))
    : inlineEmptyState("No accounts.");
  return cardWithHeader(item.institution_name ?? "", body, disconnect);
}

// The connections with their accounts and balances.
export function index({ items, accountsByItem, syncable }) {
  const actions =
    syncButtons(syncable, [
      ["Sync All", "sync"],
      ["Sync from Date", "openSyncFromDate"],
    ]) +
    linkButton("/imports/new", "Import file") +
    connectLink();
  const body = items.length
    ? items.map((item) => connectionCard(item, accountsByItem.get(item.id) ?? [])).join("")
    : card(
        `${emptyState("No banks connected yet")}<div class="mt-4 text-center">${connectLink()}</div>`,
      );
  return (
    pageHeader("Connected Accounts", actions) + `<div class="flex flex-col gap-6">${body}</div>`
  );
}
