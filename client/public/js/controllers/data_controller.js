import { Controller } from "@hotwired/stimulus";
import { dbExport, stageImport } from "../db.js";
import { markImportReload } from "../mvc/import_outcome.js";

const BACKUP_NAME = "quenfold.sqlite3";
const BACKUP_TYPE = "application/x-sqlite3";

// Export and import of the whole database. Each card of the data page has its
// own instance and uses only its own targets.
export default class extends Controller {
  static targets = [
    "downloadBtn",
    "exportProgress",
    "fileInput",
    "fileName",
    "importBtn",
    "importProgress",
    "importStatus",
  ];

  async download() {
    const button = this.downloadBtnTarget;
    const label = button.textContent;
    button.disabled = true;
    button.textContent = "Preparing…";
    const progress = this.hasExportProgressTarget ? this.exportProgressTarget : null;
    // No value: the bar only says that work goes on until the copy is made;
    // then it fills as the copy is read.
    progress?.removeAttribute("value");
    progress?.classList.remove("hidden");
    try {
      const bytes = await dbExport((done, total) => {
        if (!progress) return;
        progress.max = total;
        progress.value = done;
      });
      const url = URL.createObjectURL(new Blob([bytes], { type: BACKUP_TYPE }));
      const link = document.createElement("a");
      link.href = url;
      link.download = BACKUP_NAME;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    } catch (error) {
      window.alert(`Download failed: ${error?.message ?? error}`);
    } finally {
      progress?.classList.add("hidden");
      button.disabled = false;
      button.textContent = label;
    }
  }

  pickFile() {
    this.fileInputTarget.click();
  }

  onFileChange() {
    const file = this.fileInputTarget.files?.[0];
    if (!file) return;
    this.fileNameTarget.textContent = file.name;
    this.importBtnTarget.disabled = false;
    this.importBtnTarget.classList.remove("opacity-50");
  }

  async import() {
    const file = this.fileInputTarget.files?.[0];
    if (!file) return;
    this.importBtnTarget.disabled = true;
    this.importStatusTarget.textContent = "Importing…";
    const progress = this.hasImportProgressTarget ? this.importProgressTarget : null;
    progress?.removeAttribute("value");
    progress?.classList.remove("hidden");
    try {
      await stageImport(new Uint8Array(await file.arrayBuffer()), (done, total) => {
        if (!progress) return;
        progress.max = total;
        progress.value = done;
      });
      this.importStatusTarget.textContent = "Imported — reloading…";
      markImportReload();
      window.location.assign("/");
    } catch (error) {
      progress?.classList.add("hidden");
      this.importStatusTarget.textContent = `Error: ${error?.message ?? error}`;
      this.importBtnTarget.disabled = false;
    }
  }
}
