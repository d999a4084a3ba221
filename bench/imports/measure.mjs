// Times statement imports in the real program against parsing alone and the
// same inserts run directly on SQLite.
//   node bench/imports/measure.mjs DIR   (DIR from make-files.mjs)
// Needs a display and a session bus (bench/statement_import.sh provides both).
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "../../tests/e2e/support/app.mjs";
import { startSignedIn } from "../../tests/e2e/support/signed_in.mjs";

const [dir] = process.argv.slice(2);
const app = await startSignedIn();
const { session } = app;
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

async function counts() {
  return session.execute("return document.getElementById('import-counts')?.textContent ?? ''");
}

// From the file chosen to the preview's counts drawn.
async function choose(path, expected) {
  await app.go("/imports/new");
  const input = await app.waitFor("#import-file-input");
  const t0 = process.hrtime.bigint();
  await session.type(input, path);
  await waitFor(async () => (await counts()).startsWith(expected), {
    timeout: 120000,
    message: `counts "${expected}"`,
  });
  return ms(t0);
}

// From the click on Import to the account's list drawn.
async function importNow() {
  const t0 = process.hrtime.bigint();
  await session.click(await app.waitFor("#import-submit"));
  await waitFor(
    async () =>
      session.execute(
        "return location.pathname === '/transactions' && Boolean(document.querySelector('#transactions-list [data-controller]'))",
      ),
    { timeout: 120000, message: "the list" },
  );
  return ms(t0);
}

// Parsing alone, in the page: the host's OFX reader, or the CSV reader.
async function parseOnly(path, kind) {
  const base64 = readFileSync(path).toString("base64");
  const r = await session.executeAsync(
    `const [base64, kind] = arguments; const done = arguments[arguments.length - 1];
     (async () => {
       const h = await import("/js/host-bindings.js");
       const file = await import("/js/statements/statement_file.js");
       const csv = await import("/js/statements/csv_statement.js");
       const binary = atob(base64);
       const data = new Uint8Array(binary.length);
       for (let i = 0; i < binary.length; i++) data[i] = binary.charCodeAt(i);
       const t0 = performance.now();
       const s = await file.readStatement({ name: "big." + kind, bytes: data }, { parseOfx: h.parseOfxStatement });
       if (s.format === "csv") csv.applyCsvMapping(s.table, s.mapping);
       done(performance.now() - t0);
     })().catch((e) => done("error: " + e.message));`,
    [base64, kind],
  );
  if (typeof r !== "number") throw new Error(String(r));
  return r;
}

function directInsertMs() {
  // The program's own database (schema and indexes), with its log.
  const db = join(dir, "direct.db");
  for (const suffix of ["", "-wal"]) {
    if (existsSync(app.appDataPath(`quenfold.db${suffix}`))) {
      copyFileSync(app.appDataPath(`quenfold.db${suffix}`), db + suffix);
    }
  }
  const t0 = process.hrtime.bigint();
  const r = spawnSync("sqlite3", [db], { input: readFileSync(join(dir, "inserts.sql")) });
  if (r.status !== 0) throw new Error(`sqlite3: ${r.stderr}`);
  return ms(t0);
}

const figures = [];
try {
  const ofx = join(dir, "big.ofx");
  const csv = join(dir, "big.csv");
  figures.push(["OFX parse alone (host libofx + client rows)", await parseOnly(ofx, "ofx")]);
  figures.push(["CSV parse alone (papaparse + mapping)", await parseOnly(csv, "csv")]);
  figures.push(["direct SQLite: 10,000 inserts in one transaction", directInsertMs()]);
  figures.push(["OFX: file chosen to preview", await choose(ofx, "10000 new")]);
  figures.push(["OFX: click on Import to list drawn", await importNow()]);
  figures.push(["OFX again (all duplicates): file chosen to preview", await choose(ofx, "0 new")]);
  figures.push(["CSV: file chosen to preview", await choose(csv, "10000 new")]);
  figures.push(["CSV: click on Import to list drawn", await importNow()]);
  figures.push(["CSV again (all duplicates): file chosen to preview", await choose(csv, "0 new")]);
} finally {
  await app.stop();
}
for (const [what, value] of figures) console.log(`${what}: ${value.toFixed(0)} ms`);
