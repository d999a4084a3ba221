import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { openApp, text, hostDouble } from "../pages/app.mjs";
import { emptyDatabase } from "../models/database.mjs";

let app;
beforeEach(emptyDatabase);
afterEach(() => app?.close());

const staged = () => join(hostDouble.dir, "pending_import.db");

function choose(input, file) {
  Object.defineProperty(input, "files", { configurable: true, value: [file] });
  input.dispatchEvent(new Event("change", { bubbles: true }));
}

test("import waits for a file, reports a staging error and stages the bytes", async () => {
  app = await openApp("/data");
  const button = await app.until(() => document.getElementById("data-import-btn"));
  const status = document.getElementById("data-import-status");
  assert.equal(button.disabled, true);
  assert.equal(text(document.getElementById("data-file-name")), "No file chosen");

  const bytes = new TextEncoder().encode("SQLite format 3\0 and the rest");
  choose(document.getElementById("data-file-input"), new File([bytes], "backup.sqlite3"));
  assert.equal(text(document.getElementById("data-file-name")), "backup.sqlite3");
  assert.equal(button.disabled, false);

  hostDouble.failNext("writeFileUrl", "disk full");
  button.click();
  await app.until(() => status.textContent.startsWith("Error: "), "the error status");
  assert.equal(status.textContent, "Error: writeFileUrl: disk full");
  assert.equal(button.disabled, false);
  assert.equal(existsSync(staged()), false);
  assert.equal(app.dom.navigations.length, 0);

  button.click();
  await app.until(() => app.dom.navigations.length === 1, "the reload");
  assert.equal(status.textContent, "Imported — reloading…");
  assert.deepEqual(new Uint8Array(readFileSync(staged())), bytes);
});

test("an export failure is reported in an alert and the button comes back", async () => {
  app = await openApp("/data");
  const button = await app.until(() => document.getElementById("data-download-btn"));
  const alerts = [];
  window.alert = (message) => alerts.push(message);
  hostDouble.failNext("readFileUrl", "permission denied");
  const progress = document.getElementById("data-export-progress");
  button.click();
  assert.equal(button.textContent, "Preparing…");
  assert.equal(button.disabled, true);
  assert.equal(progress.classList.contains("hidden"), false);
  await app.until(() => alerts.length === 1, "the alert");
  assert.equal(alerts[0], "Download failed: readFileUrl: permission denied");
  assert.equal(button.textContent, "Download quenfold.sqlite3");
  assert.equal(button.disabled, false);
  assert.equal(progress.classList.contains("hidden"), true);
});
