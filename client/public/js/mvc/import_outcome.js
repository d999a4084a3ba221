// What became of a staged import. The data behaviour marks the reload that
// applies one; the first page after it asks whether the start refused the
// file, and the data page says so, since the reload itself shows nothing.
import { takeRejectedImport } from "../db.js";

const RELOAD_KEY = "tvn_import_reload";
let refusal = null;

export function markImportReload() {
  sessionStorage.setItem(RELOAD_KEY, "1");
}

// True on the first page after an import reload whose file was refused.
export async function importWasRefused() {
  if (sessionStorage.getItem(RELOAD_KEY) === null) return false;
  sessionStorage.removeItem(RELOAD_KEY);
  refusal ??= await takeRejectedImport();
  return refusal !== null;
}

// The text about a refused import, once; null when there is none.
export async function takeImportNotice() {
  const rejected = refusal ?? (await takeRejectedImport());
  refusal = null;
  if (!rejected) return null;
  return `The imported file was not used and your earlier data was kept: ${rejected.message}`;
}
