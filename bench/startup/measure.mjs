// Start-up and memory of the program against the floor: the same host over a
// built-in client of one empty page (BUILD_DIR/bench/blank_page).
//   node bench/startup/measure.mjs DB
// DB: the database the program starts with. Needs a display and a session bus
// (bench/startup.sh provides both).
//
// "first paint": from the process's start to the page's first paint;
// "dashboard": to the dashboard drawn; PSS: proportional set size of the
// program and every process under it (web and network processes), after the
// start and, for the program, after visiting every page.
import { copyFileSync, readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";
import { descendants, makeDirs, startApp, waitFor } from "../../tests/e2e/support/app.mjs";
import { signIn } from "../../tests/e2e/support/session.mjs";
import { PAGES } from "../scale/pages.mjs";
import { markedAt, median, processStart } from "../lib.mjs";

const RUNS = 5;
const database = process.argv[2];
const buildDir = resolve(process.env.QUENFOLD_BUILD_DIR ?? "build");

// Kilobytes of proportional set size of the process and all below it.
function pssKb(pid) {
  let total = 0;
  for (const p of [pid, ...descendants(pid).map((d) => d.pid)]) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]);
    } catch {
      // The process ended meanwhile.
    }
  }
  return total;
}

// Epoch milliseconds of the first paint of the window's page. The web view
// records no paint for a page without content, so a page's first paint is
// taken as its paint entry where there is one and the end of its load event
// otherwise (an empty page paints as it finishes loading).
const firstPaint = (app) =>
  waitFor(
    () =>
      app.session.execute(`
        const paint = performance.getEntriesByType("paint")[0];
        if (paint) return performance.timeOrigin + paint.startTime;
        const [load] = performance.getEntriesByType("navigation");
        return load && load.loadEventEnd > 0 ? performance.timeOrigin + load.loadEventEnd : null;`),
    { timeout: 60000, message: "the first paint" },
  );

// Every page of the program once, the measured ones first.
const VISITS = [
  ...PAGES.filter((p) => !p.scroll),
  { path: "/data", drawn: "#data-download-btn" },
  { path: "/sinking_funds", drawn: "#main-content > *" },
  { path: "/accounts", drawn: "#main-content > *" },
];
// A category of June 2024, for the category page.
const category = Number(
  execFileSync("sqlite3", [
    database,
    "SELECT bc.id FROM budget_categories bc JOIN budgets b ON b.id = bc.budget_id " +
      "WHERE b.month = '2024-06-01' ORDER BY bc.id LIMIT 1",
  ]).toString(),
);

const settle = () => new Promise((r) => setTimeout(r, 1000));

async function measure({ program, dirs, dashboard }) {
  const app = await startApp({ program, dirs });
  const paints = [];
  const drawn = [];
  const loaded = [];
  let visited = null;
  try {
    for (let i = 0; i < RUNS; i++) {
      if (i > 0) await app.restart();
      const start = processStart(app.pid);
      paints.push((await firstPaint(app)) - start);
      if (dashboard) {
        const at = await markedAt(app, "quenfold:first-page-drawn", { message: "the dashboard" });
        drawn.push(at - start);
      }
      await settle();
      loaded.push(pssKb(app.pid));
    }
    if (dashboard) {
      for (const page of VISITS) {
        await app.session.execute(
          "document.getElementById('main-content').replaceChildren();" +
            "import('/js/router.js').then((m) => m.navigate(arguments[0]))",
          [page.path.replace("CATEGORY", String(category))],
        );
        await waitFor(
          () =>
            app.session.execute("return Boolean(document.querySelector(arguments[0]))", [
              page.drawn,
            ]),
          { timeout: 60000, message: `${page.drawn} on ${page.path}` },
        );
      }
      await settle();
      visited = pssKb(app.pid);
    }
  } finally {
    await app.stop();
  }
  return {
    paint: median(paints),
    drawn: dashboard ? median(drawn) : null,
    loaded: median(loaded),
    visited,
  };
}

const blank = await measure({ program: join(buildDir, "bench", "blank_page"), dirs: makeDirs() });
const dirs = signIn(makeDirs());
copyFileSync(database, join(dirs.appData, "quenfold.db"));
const program = await measure({ program: undefined, dirs, dashboard: true });

const ms = (v) => `${v.toFixed(0)} ms`;
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
console.log(
  `Start-up and memory, blank page against the program over 100,000 transactions (median of ${RUNS})`,
);
console.log(
  `${"".padEnd(34)}${"blank page".padStart(12)}${"program".padStart(12)}${"ratio".padStart(8)}`,
);
const row = (label, a, b, unit) =>
  console.log(
    `${label.padEnd(34)}${unit(a).padStart(12)}${unit(b).padStart(12)}${(b / a).toFixed(2).padStart(8)}`,
  );
row("exec to first paint", blank.paint, program.paint, ms);
row("exec to dashboard (vs blank paint)", blank.paint, program.drawn, ms);
row("PSS after the start", blank.loaded, program.loaded, mb);
row("PSS after every page (vs blank)", blank.loaded, program.visited, mb);
