// Times every measured page, the boot to the dashboard and an export in the
// real program over each database given, and prints them side by side:
//   node bench/scale/measure.mjs LABEL=DB [LABEL=DB...]
// Needs a display and a session bus (bench/scale_pages.sh provides both) and
// QUENFOLD_SQL_DIRECT (the direct-SQLite timer).
//
// QUENFOLD_SCALE_PAGES, a comma-separated list of parts of row names
// ("text filter,unassigned"), keeps only the rows whose name holds one of
// them (boot and export included); unset, every row is measured.
//
// For each page: "drawn" from dispatch to laid out (median of 3 after a
// warm-up run, or of QUENFOLD_SCALE_RUNS on a busy machine); "SQL" the page's
// statements run directly on SQLite; "bridge" the rest of the time the page
// waited on the host; "block" the longest the page's thread was busy without
// a break, in a separate probed run.
import { spawnSync } from "node:child_process";
import { waitFor } from "../../tests/e2e/support/app.mjs";
import { startSignedIn } from "../../tests/e2e/support/signed_in.mjs";
import { PAGES } from "./pages.mjs";
import { DRAW, EXPORT } from "./probe.mjs";
import { inlineBinds, markedAt, median, processStart } from "../lib.mjs";

const RUNS = Number(process.env.QUENFOLD_SCALE_RUNS) || 3;
const WARM_UP = 1;
const BOOT_RUNS = 3;
// A script in the page may take this long (an export of a large database).
const SCRIPT_TIMEOUT_MS = 10 * 60 * 1000;

// Milliseconds of one run of the statements on SQLite itself (prepare, step
// through every row, finalize): median of three invocations, each of as many
// runs as fit in about a fifth of a second.
function directMs(database, statements) {
  if (!statements.length) return 0;
  const sqls = statements.map(({ sql, bind }) => inlineBinds(sql, bind));
  const once = (runs) => {
    const r = spawnSync(process.env.QUENFOLD_SQL_DIRECT, [database, String(runs), ...sqls], {
      encoding: "utf8",
    });
    if (r.status !== 0) throw new Error(`sql_direct: ${r.stderr}`);
    return Number(r.stdout) / 1000;
  };
  const runs = Math.max(1, Math.min(20, Math.round(200 / Math.max(1, once(1)))));
  return median(Array.from({ length: 3 }, () => once(runs)));
}

// Milliseconds from the process's start to the dashboard drawn, over fresh
// starts of the program.
async function bootMs(app) {
  const times = [];
  for (let i = 0; i < BOOT_RUNS; i++) {
    await app.restart();
    const drawnAt = await markedAt(app, "quenfold:first-page-drawn", {
      timeout: 120000,
      message: "the dashboard",
    });
    times.push(drawnAt - processStart(app.pid));
  }
  return median(times);
}

async function run(app, script, args) {
  const r = await app.session.executeAsync(script, args);
  if (r.error) throw new Error(r.error);
  return r;
}

const wanted = (process.env.QUENFOLD_SCALE_PAGES ?? "")
  .split(",")
  .map((part) => part.trim())
  .filter(Boolean);
const measured = (name) => wanted.length === 0 || wanted.some((part) => name.includes(part));

async function measure(database) {
  const results = new Map();
  const app = await startSignedIn({ database });
  try {
    if (measured("boot to dashboard")) results.set("boot to dashboard", { ms: await bootMs(app) });
    // Restarts make new sessions; this one is kept to the end.
    await app.session.setTimeouts({ script: SCRIPT_TIMEOUT_MS });
    await waitFor(
      () => app.session.execute("return Boolean(document.getElementById('main-content'))"),
      {
        message: "the shell",
      },
    );
    const [category] = await app.sql(
      "SELECT bc.id FROM budget_categories bc JOIN budgets b ON b.id = bc.budget_id " +
        "WHERE b.month = '2024-06-01' ORDER BY bc.id LIMIT 1",
    );
    for (const page of PAGES.filter((p) => measured(p.name))) {
      const path = page.path.replace("CATEGORY", String(category.id));
      const args = (probe) => [path, page.drawn, Boolean(page.chart), Boolean(page.scroll), probe];
      const times = [];
      for (let i = 0; i < WARM_UP + RUNS; i++) {
        const { ms } = await run(app, DRAW, args(false));
        if (i >= WARM_UP) times.push(ms);
      }
      const { probe } = await run(app, DRAW, args(true));
      const sql = directMs(database, probe.statements);
      results.set(page.name, {
        ms: median(times),
        sql,
        bridge: Math.max(0, probe.waited - sql),
        block: probe.longest,
      });
    }
    // One export, probed: the heartbeat costs it nothing that matters.
    if (measured("export")) {
      const { ms, size, probe } = await run(app, EXPORT, [true]);
      results.set("export", { ms, block: probe.longest, size });
    }
  } finally {
    await app.stop();
  }
  return results;
}

const sets = process.argv.slice(2).map((arg) => {
  const at = arg.indexOf("=");
  return { label: arg.slice(0, at), database: arg.slice(at + 1) };
});
for (const set of sets) set.results = await measure(set.database);

const cell = (v, width) => (v === undefined ? "" : v.toFixed(v < 10 ? 2 : 0)).padStart(width);
const COLUMNS = ["drawn", "SQL", "bridge", "block"];
console.log(`Pages by database size (ms; drawn: median of ${RUNS} from dispatch to laid out;`);
console.log("SQL: its statements on SQLite; bridge: the rest of the wait on the host;");
console.log("block: the longest the page's thread was busy without a break)");
console.log(
  "".padEnd(27) +
    sets.map((s) => `${s.label} transactions`.padStart(COLUMNS.length * 8)).join("  "),
);
console.log("".padEnd(27) + sets.map(() => COLUMNS.map((c) => c.padStart(8)).join("")).join("  "));
for (const name of sets[0].results.keys()) {
  const row = sets.map((s) => {
    const r = s.results.get(name);
    return cell(r.ms, 8) + cell(r.sql, 8) + cell(r.bridge, 8) + cell(r.block, 8);
  });
  console.log(name.padEnd(27) + row.join("  "));
}
for (const s of sets.filter((set) => set.results.has("export"))) {
  const size = s.results.get("export").size;
  console.log(`export of ${s.label}: ${(size / 1e6).toFixed(0)} MB`);
}
