import { html } from "slabkit";

// The "✎" that opens the move-date dialog of a transaction.
export function moveDateButton(t) {
  return html`<button type="button" title="Move date" class="font-bold hover:text-black"
    data-controller="transaction-edit-date"
    data-transaction-edit-date-id-value="${Number(t.id)}"
    data-transaction-edit-date-date-value="${t.date ?? ""}"
    data-transaction-edit-date-original-date-value="${t.original_date ?? ""}"
    data-action="click->transaction-edit-date#open">✎</button>`;
}
