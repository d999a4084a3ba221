import { html, markup } from "slabkit";
import { pageHeader, card, alertBox } from "../layouts/application.js";
import { linkButton, BUTTON_PRIMARY } from "../shared/link_button.js";

// The import page: where the file comes from, then the review of its rows.
export function importPage() {
  const chooser = html`<div id="import-drop" class="flex flex-col items-center gap-3 border-2 border-dashed border-black p-8 text-center">
    <p class="text-sm font-bold">Drop a statement file here (OFX, QFX, QIF or CSV)</p>
    <button type="button" id="import-choose" class="${BUTTON_PRIMARY}">Choose File…</button>
    <label class="text-xs text-gray-600">or pick it here:
      <input type="file" id="import-file-input" accept=".ofx,.qfx,.qif,.csv,.txt" class="text-xs"></label>
  </div>`;
  return html`${markup(pageHeader("Import Statement", linkButton("/transactions", "Cancel")))}${markup(
    card(chooser),
  )}<div id="import-error" class="mt-4" role="alert"></div><div id="import-review" class="mt-6 flex flex-col gap-6"></div>`;
}

export function importError(message) {
  const text = html`<p class="text-sm font-bold text-red-700">${message}</p>`;
  return markup(alertBox(text, { color: "red", padding: "p-4" }));
}

export function loadingLine(name) {
  return html`<p class="text-sm text-gray-600">Reading ${name}…</p>`;
}
