import { html, markup } from "slabkit";
import { pageHeader, card } from "../layouts/application.js";

// The banks page while the link window runs: one status card.
export function link() {
  const status = html`<div id="plaid-status" class="py-6 text-center">
      <p id="plaid-status-text" class="text-sm font-bold">Opening bank connection…</p>
    </div>`;
  return html`${markup(pageHeader("Connect a Bank"))}${markup(card(status))}`;
}

// Replaces the status card's content when something went wrong.
export function statusError(message) {
  return html`<div class="border-2 border-red-600 bg-red-50 px-4 py-3 text-sm text-red-700" role="alert">${message}</div>`;
}
