import { html, markup } from "slabkit";
import { modal } from "../layouts/application.js";
import { BUTTON_PRIMARY } from "../shared/link_button.js";

// The dialog of a sync from a date; `startDate` presets the date field.
export function syncFromDateModal({ startDate }) {
  const body = html`<div class="flex flex-col gap-4">
    <label class="flex flex-col gap-1 text-xs font-bold uppercase">Fetch transactions from
      <input type="date" id="sync-from-date-input" value="${startDate}" class="border-2 border-black px-2 py-1 text-sm">
    </label>
    <p class="text-sm text-gray-600">Fetches all transactions from this date through today and saves any that are missing.</p>
    <div id="sync-from-date-status" role="status" aria-live="polite" class="text-sm font-bold" hidden></div>
    <progress id="sync-from-date-progress" class="w-full" hidden></progress>
    <div><button type="button" id="sync-from-date-submit" class="${BUTTON_PRIMARY}">Sync</button></div>
  </div>`;
  return markup(modal("Sync from Date", body));
}
