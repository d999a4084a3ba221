import { cardWithHeader, escape, pageHeader } from "slabkit";

const primary =
  "bg-black text-white font-bold text-sm px-4 py-2 border-2 border-black hover:bg-yellow-400 hover:text-black";
const secondary =
  "bg-white text-black font-bold text-sm px-4 py-2 border-2 border-black hover:bg-gray-100";

function exportCard() {
  return `<div data-controller="data">${cardWithHeader(
    "Export Database",
    `<div class="p-4 space-y-4">
  <p class="text-sm">Downloads a copy of your local SQLite database. Keep it as a backup or open it in any SQLite-compatible tool.</p>
  <button type="button" id="data-download-btn" class="${primary}"
          data-data-target="downloadBtn" data-action="click->data#download">Download quenfold.sqlite3</button>
</div>`,
  )}</div>`;
}

// `notice` is the message about an earlier import that was refused, if any.
function importCard(notice) {
  const status = notice ? escape(notice) : "";
  return `<div data-controller="data">${cardWithHeader(
    "Import Database",
    `<div class="p-4 space-y-4">
  <p class="text-sm">Replaces your current data with a previously exported <code>.sqlite3</code> file.
    The app will reload automatically after import.</p>
  <input type="file" id="data-file-input" accept=".sqlite3,.db" class="hidden"
         data-data-target="fileInput" data-action="change->data#onFileChange">
  <div class="flex items-center gap-3">
    <button type="button" class="${secondary}" data-action="click->data#pickFile">Choose File</button>
    <span id="data-file-name" class="text-sm font-mono text-gray-600" data-data-target="fileName">No file chosen</span>
  </div>
  <button type="button" id="data-import-btn" class="${primary} opacity-50" disabled
          data-data-target="importBtn" data-action="click->data#import">Import &amp; Reload</button>
  <p id="data-import-status" class="text-sm font-bold text-red-600" data-data-target="importStatus">${status}</p>
</div>`,
  )}</div>`;
}

export function dataShow({ notice } = {}) {
  return `${pageHeader("Save Data")}
<div class="max-w-2xl space-y-6">
  ${exportCard()}
  ${importCard(notice)}
</div>`;
}
