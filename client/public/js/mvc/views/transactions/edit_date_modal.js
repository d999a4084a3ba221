import { html, markup } from "slabkit";
import { modal } from "../layouts/application.js";
import { formatDate } from "../shared/_helpers.js";
import { BUTTON_PRIMARY } from "../shared/link_button.js";

export function editDateModal({ date, originalDate }) {
  const body = html`<div class="flex flex-col gap-4">
    <div>
      <div class="text-xs font-bold uppercase text-gray-500">From</div>
      <div class="font-bold">${formatDate(date)}</div>
      ${originalDate ? html`<div class="text-xs text-gray-500">Original: ${formatDate(originalDate)}</div>` : ""}
    </div>
    <label class="flex flex-col gap-1 text-xs font-bold uppercase">To
      <input type="date" id="edit-date-input" value="${date}" class="border-2 border-black px-2 py-1 text-sm">
    </label>
    <div><button type="button" id="edit-date-submit" class="${BUTTON_PRIMARY}">Move</button></div>
  </div>`;
  return markup(modal("Move Transaction Date", body));
}
