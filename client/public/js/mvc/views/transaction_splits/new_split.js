import { html, markup } from "slabkit";
import { modal } from "../layouts/application.js";
import { formatCurrency } from "../shared/_helpers.js";
import { BUTTON_PRIMARY } from "../shared/link_button.js";

const FIELD = "border-2 border-black bg-white px-2 py-1 text-sm";
const SMALL_BTN = "border-2 border-black bg-white px-2 py-1 text-sm font-bold hover:bg-yellow-400";

function splitRow(row, categories) {
  const options = categories.map(
    (c) =>
      html`<option value="${c.id}"${Number(c.id) === Number(row.budget_category_id) ? " selected" : ""}>${c.name}</option>`,
  );
  const amount = row.amount > 0 ? html` value="${row.amount}"` : "";
  return html`<div class="flex items-center gap-2" data-split-form-target="row">
    <select name="splits[][budget_category_id]" required class="${FIELD} min-w-0 flex-1">
      <option value="">— Category —</option>${options}</select>
    <input type="number" name="splits[][amount]" required step="0.01" min="0.01" placeholder="0.00"${amount}
      class="${FIELD} w-28 text-right" data-split-form-target="amount" data-action="input->split-form#validate">
    <button type="button" class="${SMALL_BTN}" data-action="click->split-form#removeRow">×</button>
  </div>`;
}

// The split dialog. `rows` are [{ budget_category_id, amount }] to start with.
export function newSplit({ transaction, total, categories, rows, error }) {
  const body = html`<form id="splits-form" class="flex flex-col gap-3">
    <div class="flex flex-col gap-2" data-split-form-target="rows">
      ${rows.map((r) => splitRow(r, categories))}
    </div>
    <div class="flex items-center gap-3">
      <button type="button" class="${SMALL_BTN}" data-action="click->split-form#addRow">+ Add row</button>
      <span class="text-sm font-bold" data-split-form-target="remaining"></span>
    </div>
    <div><button type="submit" class="${BUTTON_PRIMARY}" data-split-form-target="submit" disabled>Save Splits</button></div>
  </form>`;
  // The kit escapes the subtitle.
  const title = transaction.merchant_name || transaction.name || "";
  return markup(
    modal("Split Transaction", body, {
      size: "lg",
      subtitle: `${title} · ${formatCurrency(total)}`,
      error,
      attrs: html`data-controller="split-form" data-split-form-total-value="${total}"`,
    }),
  );
}
