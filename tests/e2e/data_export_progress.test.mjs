// Export and import of a large database: each bar on the data page fills up
// to its end while the bytes travel, and the window keeps answering meanwhile.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { query, sql, textOf, visit, stopApp, waitForShell } from "./support/page_helpers.mjs";

// Of 1 MB each: enough that reading them takes seconds on a fast machine,
// so that the page can be caught with the bar part-way.
const BLOBS = 120;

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

// Records every value the page gives the progress bar `id`, with the bar's
// maximum at the time, in window.__progress and, to outlive a reload, in the
// session storage.
const watchBar = (id) =>
  app.session.execute(
    `const bar = document.getElementById(arguments[0]);
     const value = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, "value");
     window.__progress = [];
     Object.defineProperty(bar, "value", {
       get() { return value.get.call(this); },
       set(v) {
         window.__progress.push([v, this.max]);
         sessionStorage.setItem("progress", JSON.stringify(window.__progress));
         value.set.call(this, v);
       },
     });`,
    [id],
  );

function assertFilledInOrder(steps) {
  const [lastValue, lastMax] = steps.at(-1);
  assert.equal(lastValue, lastMax, "the bar reached its end");
  assert.ok(
    steps.every(([v], i) => i === 0 || v > steps[i - 1][0]),
    "the bar only moves forward",
  );
}

const downloads = () => readdirSync(app.dirs.downloads).filter((n) => !n.endsWith(".wkdownload"));

test("a large export fills its bar to the end while the window keeps answering", async () => {
  const { session } = app;
  await visit(app, "/data", "#data-download-btn");
  await watchBar("data-export-progress");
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
  assertFilledInOrder(await session.execute("return window.__progress"));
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

test("a large import fills its bar to the end while the window keeps answering", async () => {
  const { session } = app;
  const backup = join(app.dirs.downloads, "quenfold.sqlite3");
  // The import must bring the rows back.
  await sql(app, [["DELETE FROM padding"]]);
  await visit(app, "/data", "#data-import-btn");
  await watchBar("data-import-progress");
  await session.type(await session.find("#data-file-input"), backup);
  await waitFor(async () => (await textOf(app, "#data-file-name")) !== "No file chosen");
  await session.execute("window.beforeImport = true;");
  await session.click(await session.find("#data-import-btn"));

  const partWay = await waitFor(
    async () => {
      const s = await session.execute(`
        if (window.beforeImport === undefined) return { finished: true };
        return { seen: window.__progress.slice(-1)[0] ?? null,
                 shown: !document.getElementById("data-import-progress").classList.contains("hidden") };`);
      if (s.finished) return s;
      return s.seen && s.seen[0] < s.seen[1] / 2 ? s : null;
    },
    { timeout: 180000, interval: 5, message: "the bar part-way" },
  );
  assert.equal(partWay.finished, undefined, "the page answered only after the import ended");
  assert.equal(partWay.shown, true);
  await waitFor(
    () => session.execute("return window.beforeImport === undefined").catch(() => false),
    { timeout: 180000, message: "the reload" },
  );
  await waitForShell(app);
  assertFilledInOrder(
    await session.execute("return JSON.parse(sessionStorage.getItem('progress'))"),
  );
  assert.deepEqual(await query(app, "SELECT COUNT(*) AS n FROM padding"), [{ n: BLOBS }]);
});
