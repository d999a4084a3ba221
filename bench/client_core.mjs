// See client_core.sh. Prints medians; nothing here asserts a speed.
import { execFileSync } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";

import { makeDirs, startApp, waitFor } from "../tests/e2e/support/app.mjs";
import { signIn } from "../tests/e2e/support/session.mjs";

const BOOT_RUNS = 5;
const QUERY_RUNS = 200;
const TRANSACTIONS = 100_000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(value < 10 ? 3 : 0)} ms`;

// When the process started, in epoch milliseconds (from /proc, 10 ms ticks).
function processStart(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const bootTime = Number(/^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1]);
  const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
  return bootTime * 1000 + (startTicks / ticksPerSecond) * 1000;
}

async function shellDrawnAt(app) {
  return waitFor(
    () =>
      app.session.execute(
        "const m = performance.getEntriesByName('quenfold:shell-drawn')[0];" +
          "return m ? performance.timeOrigin + m.startTime : null;",
      ),
    { timeout: 60000, message: "the shell" },
  );
}

async function bootTimes(app) {
  const times = [];
  for (let i = 0; i < BOOT_RUNS; i++) {
    await app.restart();
    times.push((await shellDrawnAt(app)) - processStart(app.pid));
  }
  return times;
}

function fillTransactions(database) {
  const sql = `
    WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ${TRANSACTIONS})
    INSERT INTO transactions (account_id, plaid_transaction_id, name, merchant_name, amount, date,
                              created_at, updated_at)
    SELECT 1 + i % 5, 'bench-' || i, 'Purchase ' || i, 'Merchant ' || (i % 300),
           round((i % 9000) / 100.0, 2), date('2020-01-01', '+' || (i % 1800) || ' days'),
           '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z'
    FROM k;`;
  execFileSync("sqlite3", [database, sql]);
}

// Median milliseconds of `body` (an async function body) run in the page.
async function inPage(app, setup, body) {
  const result = await app.session.evaluate(
    `(async () => {
       ${setup}
       const times = [];
       for (let i = 0; i < ${QUERY_RUNS}; i++) {
         const start = performance.now();
         ${body}
         times.push(performance.now() - start);
       }
       times.sort((a, b) => a - b);
       return times[Math.floor(times.length / 2)];
     })()`,
  );
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

function direct(database, statements) {
  const out = execFileSync(process.env.QUENFOLD_SQL_DIRECT, [
    database,
    String(QUERY_RUNS),
    ...statements,
  ]);
  return Number(out.toString()) / 1000;
}

const dirs = signIn(makeDirs());
const app = await startApp({ dirs });
try {
  await shellDrawnAt(app);
  const empty = await bootTimes(app);
  console.log(
    `boot to shell, empty database:        median ${ms(median(empty))}  (${empty.map((t) => t.toFixed(0)).join(", ")})`,
  );

  await app.quit();
  const database = app.appDataPath("quenfold.db");
  fillTransactions(database);
  const full = await bootTimes(app);
  console.log(
    `boot to shell, ${TRANSACTIONS.toLocaleString("en-US")} transactions: median ${ms(median(full))}  (${full.map((t) => t.toFixed(0)).join(", ")})`,
  );

  const id = Math.floor(TRANSACTIONS / 2);
  const modelSetup = `
    const { ApplicationModel } = await import("/js/mvc/models/application_model.js");
    const { Paginator } = await import("/js/mvc/paginator.js");
    class Transaction extends ApplicationModel { static tableName = "transactions"; }`;
  const findStack = await inPage(app, modelSetup, `await Transaction.find(${id});`);
  const findDirect = direct(database, [`SELECT * FROM transactions WHERE id = ${id}`]);
  console.log(
    `record find:      stack ${ms(findStack)}, SQLite ${ms(findDirect)}, ratio ${(findStack / findDirect).toFixed(1)}`,
  );

  const list = "SELECT * FROM transactions WHERE deleted_at IS NULL ORDER BY date DESC, id DESC";
  const count = "SELECT COUNT(*) AS n FROM transactions WHERE deleted_at IS NULL";
  const pageStack = await inPage(
    app,
    modelSetup,
    `await new Paginator({ sql: ${JSON.stringify(list)}, countSql: ${JSON.stringify(count)} }).next();`,
  );
  const pageDirect = direct(database, [count, `${list} LIMIT 30 OFFSET 0`]);
  console.log(
    `first 30-row page: stack ${ms(pageStack)}, SQLite ${ms(pageDirect)}, ratio ${(pageStack / pageDirect).toFixed(1)}`,
  );
} finally {
  await app.quit();
  rmSync(dirs.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
