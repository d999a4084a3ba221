// Round trips page -> host -> page through host-bindings, against the same
// statements run directly on SQLite in C++. Prints the bridge's medians, the
// direct means and their ratios.
//
//   tools/with-session.sh node bench/bridge-bench.mjs BUILD_DIR
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";

import { startApp } from "../tests/e2e/support/app.mjs";

const buildDir = resolve(process.argv[2] ?? "build");
const GROUPS = 21;
const GROUP_SIZE = 20;
const ITERATIONS = 200;
const ROWS = 50000;
const statements = {
  "select 1": "SELECT 1 AS one",
  "30-row select": "SELECT id, name, amount, date, category_id FROM bench ORDER BY id LIMIT 30",
  "1,000-row select":
    "SELECT id, name, amount, date, category_id FROM bench ORDER BY id LIMIT 1000",
};

const app = await startApp({ env: { QUENFOLD_LOG: "debug" } });
try {
  const setup = await app.call(
    `(async () => {
      const db = await h.SqlDatabase.load("sqlite:bench.db");
      await db.execute("CREATE TABLE bench (id INTEGER PRIMARY KEY, name TEXT, amount REAL, date TEXT, category_id INTEGER)");
      await db.execute(\`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
        INSERT INTO bench SELECT i, 'Grocery store #' || i, i * 1.25, date('2024-01-01', '+' || (i % 365) || ' days'), i % 40 FROM n\`);
      return true;
    })()`,
  );
  if (!setup.ok) throw new Error(setup.error);

  // WebKit rounds performance.now() to whole milliseconds, so each sample is
  // the mean of a group of sequential round trips; the figure is the median
  // of the groups.
  const measured = await app.call(
    `(async () => {
      const db = h.SqlDatabase.get("sqlite:bench.db");
      const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
      const out = {};
      for (const [name, sql] of Object.entries(args[0])) {
        for (let i = 0; i < 10; i++) await db.select(sql);
        const samples = [];
        for (let g = 0; g < args[1]; g++) {
          const t = performance.now();
          for (let i = 0; i < args[2]; i++) await db.select(sql);
          samples.push((performance.now() - t) / args[2]);
        }
        out[name] = median(samples);
      }
      const t = performance.now();
      await db.select("SELECT * FROM bench");
      out.big = performance.now() - t;
      return out;
    })()`,
    [statements, GROUPS, GROUP_SIZE],
  );
  if (!measured.ok) throw new Error(measured.error);

  // Host responsiveness while big results travel: the host reports every
  // main-loop stall of 20 ms or more under QUENFOLD_LOG=debug; take the
  // longest one seen during a run of 50,000-row selects.
  const before = app.driverLog.length;
  const big = await app.call(`(async () => {
    const db = h.SqlDatabase.get("sqlite:bench.db");
    for (let i = 0; i < 20; i++) await db.select("SELECT * FROM bench");
    return true;
  })()`);
  if (!big.ok) throw new Error(big.error);
  const stalls = [...app.driverLog.slice(before).matchAll(/main loop stalled for (\d+) ms/g)].map(
    (m) => Number(m[1]),
  );
  const worstStall = stalls.length ? Math.max(...stalls) : 0;

  // Mean milliseconds of one statement over ITERATIONS runs on SQLite itself.
  const direct = Object.fromEntries(
    Object.values(statements).map((sql) => {
      const out = execFileSync(
        join(buildDir, "bench", "sql_direct"),
        [app.appDataPath("bench.db"), String(ITERATIONS), sql],
        { encoding: "utf8" },
      );
      return [sql, Number(out) / 1000];
    }),
  );

  const fmt = (ms) => ms.toFixed(3).padStart(8);
  console.log(
    `${"statement".padEnd(18)} ${"bridge ms".padStart(10)} ${"direct ms".padStart(10)} ${"ratio".padStart(8)}`,
  );
  for (const [name, sql] of Object.entries(statements)) {
    const b = measured.value[name];
    const d = direct[sql];
    console.log(`${name.padEnd(18)} ${fmt(b)}   ${fmt(d)}   ${(b / d).toFixed(1).padStart(7)}x`);
  }
  console.log(`one 50,000-row select through the bridge: ${measured.value.big.toFixed(0)} ms`);
  console.log(
    `longest host main-loop stall during 20 selects of 50,000 rows: ` +
      (worstStall ? `${worstStall} ms` : "none of 20 ms or more"),
  );
} finally {
  await app.stop();
}
