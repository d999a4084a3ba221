import { html, markup } from "slabkit";
import {
  pageHeader,
  card,
  cardWithHeader,
  dividedList,
  dataRow,
  emptyState,
  inlineEmptyState,
} from "../layouts/application.js";
import { formatCurrency } from "../shared/_helpers.js";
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
      ? html`<div class="text-xs text-gray-500">${formatCurrency(a.available_balance)} available</div>`
      : "";
  const left = html`<div class="font-bold uppercase">${a.name}</div>
    <div class="text-xs capitalize text-gray-500">${a.account_type} · ${a.subtype}</div>`;
  const right = html`<div class="text-right"><div class="font-bold">${formatCurrency(current)}</div>${available}</div>`;
  return markup(dataRow(left, right));
}

function connectionCard(item, accounts) {
  const disconnect = html`<button type="button" class="${DISCONNECT_BTN}" data-disconnect
    data-plaid-item-id="${Number(item.id)}" data-institution-name="${item.institution_name}">Disconnect</button>`;
  const body = accounts.length
    ? dividedList(html`${accounts.map(accountRow)}`)
    : inlineEmptyState("No accounts.");
  return markup(cardWithHeader(item.institution_name ?? "", body, disconnect));
}

// The connections with their accounts and balances.
export function index({ items, accountsByItem, syncable }) {
  const actions = html`${syncButtons(syncable, [
    ["Sync All", "sync"],
    ["Sync from Date", "openSyncFromDate"],
  ])}${linkButton("/imports/new", "Import file")}${connectLink()}`;
  const body = items.length
    ? items.map((item) => connectionCard(item, accountsByItem.get(item.id) ?? []))
    : markup(
        card(
          html`${markup(emptyState("No banks connected yet"))}<div class="mt-4 text-center">${connectLink()}</div>`,
        ),
      );
  return html`${markup(pageHeader("Connected Accounts", actions))}<div class="flex flex-col gap-6">${body}</div>`;
}
