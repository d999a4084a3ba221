// Export of a large database: the bar on the data page fills up to its end
// while the snapshot is read, and the window keeps answering meanwhile.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { sql, textOf, visit, stopApp } from "./support/page_helpers.mjs";

const BLOBS = 40; // of 1 MB each: ten pieces to read

let app;
before(async () => {
  app = await startSignedIn();
  await sql(app, [
    ["CREATE TABLE padding (b BLOB)"],
    [
      `INSERT INTO padding
       WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${BLOBS})
       SELECT randomblob(1000000) FROM n`,
    ],
  ]);
});
after(() => stopApp(app));

const downloads = () => readdirSync(app.dirs.downloads).filter((n) => !n.endsWith(".wkdownload"));

test("a large export fills its bar to the end while the window keeps answering", async () => {
  const { session } = app;
  await visit(app, "/data", "#data-download-btn");
  // Every value the page gives the bar, with the bar's maximum at the time.
  await session.execute(`
    const bar = document.getElementById("data-export-progress");
    const value = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, "value");
    window.__progress = [];
    Object.defineProperty(bar, "value", {
      get() { return value.get.call(this); },
      set(v) { window.__progress.push([v, this.max]); value.set.call(this, v); },
    });`);
  await session.click(await session.find("#data-download-btn"));

  // Each answer comes from the page itself: one that sees the bar part-way
  // shows that the window answered in the middle of the export.
  const state = () =>
    session.execute(`
      const bar = document.getElementById("data-export-progress");
      return { seen: window.__progress.slice(-1)[0] ?? null,
               shown: !bar.classList.contains("hidden"),
               label: document.getElementById("data-download-btn").textContent };`);
  const partWay = await waitFor(
    async () => {
      const s = await state();
      if (s.label !== "Preparing…") return { finished: true };
      return s.seen && s.seen[0] < s.seen[1] / 2 ? s : null;
    },
    { timeout: 180000, interval: 5, message: "the bar part-way" },
  );
  // From here on the page is left alone: a script of the driver running in
  // the page at the moment the download starts would cancel it.
  assert.equal(partWay.finished, undefined, "the page answered only after the export ended");
  assert.equal(partWay.shown, true);

  await waitFor(() => downloads().includes("quenfold.sqlite3"), {
    timeout: 180000,
    message: "the download",
  });
  const steps = await session.execute("return window.__progress");
  const [lastValue, lastMax] = steps.at(-1);
  assert.equal(lastValue, lastMax, "the bar reached its end");
  assert.ok(
    steps.every(([v], i) => i === 0 || v > steps[i - 1][0]),
    "the bar only moves forward",
  );
  await waitFor(async () => (await textOf(app, "#data-download-btn")) !== "PREPARING…");
  assert.equal(
    await session.execute(
      "return document.getElementById('data-export-progress').classList.contains('hidden')",
    ),
    true,
  );
  const backup = join(app.dirs.downloads, "quenfold.sqlite3");
  await waitFor(() => {
    try {
      return execFileSync("sqlite3", [backup, "SELECT COUNT(*) FROM padding"], {
        encoding: "utf8",
      }).trim();
    } catch {
      return false;
    }
  }).then((count) => assert.equal(count, String(BLOBS)));
});
