// Times the dashboard and the reports page in the real program (median of 5
// after a warm-up, from dispatch to drawn) and an export of the database,
// against the same SQL run directly by the sqlite3 shell.
//   node bench/funds/measure.mjs DB STATEMENTS.json
// Needs a display and a session bus (bench/funds_pages.sh provides both).
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { waitFor } from "../../tests/e2e/support/app.mjs";
import { startSignedIn } from "../../tests/e2e/support/signed_in.mjs";
import { PAGES } from "./pages.mjs";
import { median } from "../lib.mjs";

const [database, statementsFile] = process.argv.slice(2);
const statements = JSON.parse(readFileSync(statementsFile, "utf8"));
const RUNS = 5;

function sqliteMs(script) {
  const start = process.hrtime.bigint();
  const r = spawnSync("sqlite3", [database], { input: script, encoding: "utf8" });
  if (r.status !== 0) throw new Error(`sqlite3: ${r.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// One run of the statements in the sqlite3 shell, its start-up taken off;
// the statements are repeated until a run takes long enough to time.
function directMs(sqls) {
  const once = `.output /dev/null\n${sqls.map((s) => `${s};\n`).join("")}`;
  const startup = median(Array.from({ length: RUNS }, () => sqliteMs(".output /dev/null\n")));
  const reps = Math.max(1, Math.ceil(300 / Math.max(0.05, sqliteMs(once) - startup)));
  const script = `.output /dev/null\n${sqls
    .map((s) => `${s};\n`)
    .join("")
    .repeat(reps)}`;
  return median(Array.from({ length: RUNS }, () => (sqliteMs(script) - startup) / reps));
}

function directExportMs() {
  const dir = mkdtempSync(join(tmpdir(), "quenfold-bench-export-"));
  try {
    const startup = median(Array.from({ length: RUNS }, () => sqliteMs(".output /dev/null\n")));
    const times = [];
    for (let i = 0; i <= RUNS; i++) {
      const ms = sqliteMs(`VACUUM INTO '${join(dir, `copy-${i}.db`)}';\n`) - startup;
      if (i > 0) times.push(ms);
    }
    return median(times);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const DRAW = `
  const [path, drawn, chart] = arguments;
  const done = arguments[arguments.length - 1];
  (async () => {
    const { dispatch } = await import("/js/router.js");
    history.pushState({}, "", path);
    const t0 = performance.now();
    await dispatch(path);
    const el = document.querySelector(drawn);
    if (chart && !Chart.getChart(el)) throw new Error("no chart on " + drawn);
    el.getBoundingClientRect();
    return performance.now() - t0;
  })().then((ms) => done({ ms }), (e) => done({ error: String(e && e.message || e) }));`;

const EXPORT = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const { dbExport } = await import("/js/db.js");
    const t0 = performance.now();
    const bytes = await dbExport();
    return { ms: performance.now() - t0, size: bytes.length };
  })().then(done, (e) => done({ error: String(e && e.message || e) }));`;

async function timed(app, script, args) {
  const times = [];
  let last;
  for (let i = 0; i <= RUNS; i++) {
    last = await app.session.executeAsync(script, args);
    if (last.error) throw new Error(last.error);
    if (i > 0) times.push(last.ms);
  }
  return { ms: median(times), last };
}

const app = await startSignedIn({ database });
const rows = [];
try {
  await waitFor(
    () => app.session.execute("return Boolean(document.getElementById('main-content'))"),
    {
      message: "the shell over the benchmark database",
    },
  );
  for (const page of PAGES) {
    const { ms } = await timed(app, DRAW, [page.path, page.drawn, Boolean(page.chart)]);
    rows.push([page.name, ms, directMs(statements[page.name])]);
  }
  const { ms, last } = await timed(app, EXPORT, []);
  rows.push([`export (${(last.size / 1e6).toFixed(1)} MB)`, ms, directExportMs()]);
} finally {
  await app.stop();
}

console.log("Dashboard, reports and export, 100,000 transactions (median of 5, ms)");
console.log(`${"".padEnd(22)}${"program".padStart(9)}${"SQL".padStart(9)}${"ratio".padStart(8)}`);
for (const [name, ms, sql] of rows) {
  console.log(
    `${name.padEnd(22)}${ms.toFixed(1).padStart(9)}${sql.toFixed(2).padStart(9)}${(ms / sql).toFixed(1).padStart(8)}`,
  );
}
