import { html, markup } from "slabkit";
import { cardWithHeader, pageHeader } from "../layouts/application.js";
import { BUTTON_PRIMARY, BUTTON_SECONDARY } from "../shared/link_button.js";

function exportCard() {
  const body = html`<p class="mb-4 text-sm">Downloads a copy of your local SQLite database. Keep it as a backup or open it in any SQLite-compatible tool.</p>
<button type="button" id="data-download-btn" class="${BUTTON_PRIMARY}"
  data-data-target="downloadBtn" data-action="click->data#download">Download quenfold.sqlite3</button>
<progress id="data-export-progress" class="mt-3 hidden h-2 w-full" max="1" value="0"
  aria-label="Export progress" data-data-target="exportProgress"></progress>`;
  return html`<div data-controller="data">${markup(cardWithHeader("Export Database", body))}</div>`;
}

// `notice` tells about an import that the last start refused.
function importCard(notice) {
  const body = html`<p class="mb-4 text-sm">Replaces your current data with a previously exported <code class="bg-gray-100 px-1">.sqlite3</code> file. The app will reload automatically after import.</p>
<input type="file" id="data-file-input" accept=".sqlite3,.db" class="hidden"
  data-data-target="fileInput" data-action="change->data#onFileChange">
<div class="mb-4 flex flex-wrap items-center gap-3">
  <button type="button" class="${BUTTON_SECONDARY}" data-action="click->data#pickFile">Choose File</button>
  <span id="data-file-name" class="font-mono text-sm text-gray-600" data-data-target="fileName">No file chosen</span>
</div>
<button type="button" id="data-import-btn" class="${BUTTON_PRIMARY} opacity-50" disabled
  data-data-target="importBtn" data-action="click->data#import">Import &amp; Reload</button>
<progress id="data-import-progress" class="mt-3 hidden h-2 w-full" max="1" value="0"
  aria-label="Import progress" data-data-target="importProgress"></progress>
<p id="data-import-status" class="mt-3 text-sm font-bold text-red-600" role="status"
  data-data-target="importStatus">${notice}</p>`;
  return html`<div data-controller="data">${markup(cardWithHeader("Import Database", body))}</div>`;
}

export function dataShow({ notice = null } = {}) {
  return html`${markup(pageHeader("Save Data"))}
<div class="max-w-2xl">
  ${exportCard()}
  ${importCard(notice)}
</div>`;
}
