// Times each page of ./pages.mjs in the real program (median of 5 after a
// warm-up, from dispatch to drawn) and the same page's SQL run directly by
// SQLite itself, and prints both with their ratio.
//   node bench/budget/measure.mjs DB STATEMENTS.json
// Needs a display and a session bus (bench/budget_pages.sh provides both).
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { startSignedIn } from "../../tests/e2e/support/signed_in.mjs";
import { PAGES } from "./pages.mjs";
import { NOTE_SENTINEL_NOTICE, WATCH_LIST_GROWTH, median } from "../lib.mjs";

const [database, statementsFile] = process.argv.slice(2);
const statements = JSON.parse(readFileSync(statementsFile, "utf8"));
const RUNS = 5;
const WARM_UP = 2;

// Milliseconds for one run of the page's statements directly on SQLite
// (bench/sql_direct: prepare, step through every row, finalize), median of
// five invocations that each average 20 runs.
function directMs(sqls) {
  const once = () => {
    const r = spawnSync(process.env.QUENFOLD_SQL_DIRECT, [database, "20", ...sqls], {
      encoding: "utf8",
    });
    if (r.status !== 0) throw new Error(`sql_direct: ${r.stderr}`);
    return Number(r.stdout) / 1000;
  };
  return median(Array.from({ length: RUNS }, once));
}

const DRAW = `
  const [path, drawn, scroll] = arguments;
  const done = arguments[arguments.length - 1];
  (async () => {
    const { dispatch } = await import("/js/router.js");
    history.pushState({}, "", path);
    if (!scroll) {
      const t0 = performance.now();
      await dispatch(path);
      document.querySelector(drawn).getBoundingClientRect();
      return performance.now() - t0;
    }
    ${NOTE_SENTINEL_NOTICE}
    await dispatch(path);
    ${WATCH_LIST_GROWTH}
    window.scrollTo(0, document.body.scrollHeight);
    await appended;
    list.lastElementChild.getBoundingClientRect();
    return performance.now() - window.__noticedAt;
  })().then((ms) => done({ ms }), (e) => done({ error: String(e && e.message || e) }));`;

const app = await startSignedIn({ database });
const rows = [];
try {
  for (const page of PAGES) {
    const times = [];
    for (let i = 0; i < WARM_UP + RUNS; i++) {
      const r = await app.session.executeAsync(DRAW, [page.path, page.drawn, Boolean(page.scroll)]);
      if (r.error) throw new Error(`${page.name}: ${r.error}`);
      if (i >= WARM_UP) times.push(r.ms);
    }
    rows.push([page.name, median(times), directMs(statements[page.name])]);
  }
} finally {
  await app.stop();
}

console.log("Budget and transaction pages, 100,000 transactions (median of 5, ms)");
console.log("drawn: from dispatch (for the scroll page: from the sentinel's notice) to laid out");
console.log(`${"page".padEnd(28)}${"drawn".padStart(9)}${"SQL".padStart(9)}${"ratio".padStart(8)}`);
for (const [name, drawn, sql] of rows) {
  console.log(
    `${name.padEnd(28)}${drawn.toFixed(1).padStart(9)}${sql.toFixed(2).padStart(9)}${(drawn / sql).toFixed(1).padStart(8)}`,
  );
}
