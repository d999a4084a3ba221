// The billing page. It draws only the frame; the "billing" behaviour fills in
// the balance, the payment mode and the usage.
import { cardWithHeader, pageHeader, statGrid, statLabel } from "../layouts/application.js";
import { BUTTON_PRIMARY, BUTTON_SECONDARY } from "../shared/link_button.js";
import { dataTable, html, markup, tableHeader } from "slabkit";

const HEADERS = [
  "Capability",
  "Provider",
  "Provider Fee",
  "Service Fee",
  "Total",
  "Status",
  "Date",
];
const LINK_BUTTON = "text-xs font-bold underline hover:text-gray-600";

function balanceCell() {
  return html`${markup(statLabel("Current Balance"))}
<p id="billing-balance" class="mt-1 text-4xl font-black" data-billing-target="balance">Loading…</p>
<p id="billing-balance-note" class="mt-1 min-h-[1rem] text-xs text-gray-500" data-billing-target="note"></p>`;
}

function addCreditsCell() {
  return html`${markup(statLabel("Add Credits"))}
<div class="mt-2 flex items-stretch">
  <span class="flex items-center border-2 border-r-0 border-black bg-yellow-400 px-3 font-black">$</span>
  <input type="number" id="billing-amount" step="0.01" min="0.01" placeholder="10.00" aria-label="Amount in dollars"
    class="block w-full border-2 border-black bg-white px-3 py-2 font-mono text-sm focus:outline-none focus:ring-4 focus:ring-yellow-400"
    data-billing-target="amount">
</div>
<div id="billing-saved-card" class="mt-3 hidden" data-billing-target="savedSection">
  <p class="font-bold" data-billing-target="savedLabel">—</p>
  <p class="text-xs text-gray-500">Saved card</p>
  <div class="mt-2 flex flex-wrap items-center gap-3">
    <button type="button" class="${BUTTON_PRIMARY}" data-billing-target="action" data-action="click->billing#topUpSaved">Top Up</button>
    <button type="button" class="${LINK_BUTTON}" data-action="click->billing#showNewCardForm">Use different card</button>
  </div>
</div>
<div id="billing-new-card" class="mt-3 hidden" data-billing-target="newCardSection">
  <div id="stripe-card-element" class="min-h-[2.75rem] border-2 border-black bg-white"></div>
  <button type="button" class="${BUTTON_PRIMARY} mt-2" data-billing-target="action" data-action="click->billing#topUpNewCard">Pay &amp; Add Credits</button>
</div>
<form id="billing-dev-credits" class="mt-3 hidden" data-billing-target="devSection" data-action="submit->billing#addCreditsDev">
  <button type="submit" class="${BUTTON_PRIMARY}" data-billing-target="action">Add Credits (Dev)</button>
</form>
<p id="billing-status" class="mt-2 min-h-[1rem] text-xs font-bold text-gray-500" role="status" data-billing-target="status"></p>`;
}

function figure(label, target) {
  return html`${markup(statLabel(label, "text-gray-400"))}
<p class="mt-1 text-2xl font-black text-yellow-400" data-billing-target="${target}">—</p>`;
}

function usageTable() {
  return markup(
    dataTable(
      HEADERS.map(tableHeader).join(""),
      html`<tr><td colspan="${HEADERS.length}" class="px-4 py-3 text-sm text-gray-500">Loading…</td></tr>`,
      html`<p class="px-4 py-3 text-sm text-gray-500">Loading…</p>`,
      {
        bodyAttrs: `data-billing-target="usageRows"`,
        mobileAttrs: `data-billing-target="usageCards"`,
      },
    ),
  );
}

export function billingShow() {
  const actions = html`<button type="button" class="${BUTTON_SECONDARY}" data-action="click->billing#refresh">Refresh</button>
<button type="button" class="${BUTTON_SECONDARY}" data-billing-target="signOut" data-action="click->billing#signOut">Sign out</button>`;
  const tiles = (items) => markup(statGrid(items, { cols: 2 }));
  return html`<div data-controller="billing">
${markup(pageHeader("Billing", actions))}
${tiles([
  { html: balanceCell(), bg: "bg-white" },
  { html: addCreditsCell(), bg: "bg-white" },
])}
${tiles([
  { html: figure("Total Calls", "totalCalls"), bg: "bg-black" },
  { html: figure("Total Spent", "totalSpent"), bg: "bg-black" },
])}
${markup(cardWithHeader("Recent Capability Calls", usageTable()))}
</div>`;
}
