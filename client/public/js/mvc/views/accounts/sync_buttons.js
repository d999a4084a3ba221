import { html } from "slabkit";
import { BUTTON_SECONDARY } from "../shared/link_button.js";

// The bank-sync buttons for the syncable connections, or nothing when there
// are none. `buttons` are [label, action] pairs of the "plaid-sync" behaviour.
// Beside them, a status line the behaviour fills with a run's progress.
export function syncButtons(syncable, buttons) {
  if (!syncable.length) return "";
  const items = syncable.map((p) => ({
    proxy_external_id: p.proxy_external_id,
    cursor: p.cursor ?? null,
  }));
  const controls = buttons.map(
    ([label, action]) =>
      html`<button type="button" class="${BUTTON_SECONDARY}" data-action="click->plaid-sync#${action}">${label}</button>`,
  );
  const progress = html`<span data-plaid-sync-target="progress" role="status" aria-live="polite"
    class="max-w-xs text-xs text-gray-600" hidden></span>`;
  return html`<div class="inline-flex items-center gap-2" data-controller="plaid-sync"
    data-plaid-sync-items-value="${JSON.stringify(items)}">${controls}${progress}</div>`;
}
