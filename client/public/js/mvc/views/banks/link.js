import { pageHeader, card } from "../layouts/application.js";
import { escape } from "../shared/_helpers.js";

// The banks page while the link window runs: one status card.
export function link() {
  return (
    pageHeader("Connect a Bank") +
    card(`<div id="plaid-status" class="py-6 text-center">
      <p id="plaid-status-text" class="text-sm font-bold">Opening bank connection…</p>
    </div>`)
  );
}

// Replaces the status card's content when something went wrong.
export function statusError(message) {
  return `<div class="border-2 border-red-600 bg-red-50 px-4 py-3 text-sm text-red-700" role="alert">${escape(message)}</div>`;
}
