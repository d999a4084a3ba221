// See client_core.sh. Prints medians; nothing here asserts a speed.
import { execFileSync } from "node:child_process";

import { startApp, waitFor } from "../tests/e2e/support/app.mjs";
import { median, processStart } from "./lib.mjs";

const BOOT_RUNS = 5;
const QUERY_RUNS = 200;
const TRANSACTIONS = 100_000;

const ms = (value) => `${value.toFixed(value < 10 ? 3 : 0)} ms`;

// [epoch ms when the shell was drawn, ms from the page's own start to it]
async function shellDrawn(app) {
  return waitFor(
    () =>
      app.session.execute(
        "const m = performance.getEntriesByName('quenfold:shell-drawn')[0];" +
          "return m ? [performance.timeOrigin + m.startTime, m.startTime] : null;",
      ),
    { timeout: 60000, message: "the shell" },
  );
}

async function bootTimes(app) {
  const total = [];
  const inPage = [];
  for (let i = 0; i < BOOT_RUNS; i++) {
    await app.restart();
    const [drawnAt, sincePageStart] = await shellDrawn(app);
    total.push(drawnAt - processStart(app.pid));
    inPage.push(sincePageStart);
  }
  return { total, inPage };
}

function reportBoot(label, { total, inPage }) {
  console.log(
    `boot to shell, ${label}: median ${ms(median(total))} from process start ` +
      `(${total.map((t) => t.toFixed(0)).join(", ")}), ${ms(median(inPage))} of it in the page`,
  );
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

// Mean milliseconds of one run of `body` (an async function body) in the
// page, over QUERY_RUNS runs in a row (the page's clock is too coarse to time
// a single run).
async function inPage(app, setup, body) {
  const result = await app.session.evaluate(
    `(async () => {
       ${setup}
       ${body}
       const start = performance.now();
       for (let i = 0; i < ${QUERY_RUNS}; i++) {
         ${body}
       }
       return (performance.now() - start) / ${QUERY_RUNS};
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

const ratio = (label, stack, sqlite) =>
  console.log(
    `${label}: stack ${ms(stack)}, SQLite ${ms(sqlite)}, ratio ${(stack / sqlite).toFixed(1)}`,
  );

const app = await startApp();
try {
  await shellDrawn(app);
  reportBoot("empty database", await bootTimes(app));

  await app.quit();
  const database = app.appDataPath("quenfold.db");
  fillTransactions(database);
  reportBoot(`${TRANSACTIONS.toLocaleString("en-US")} transactions`, await bootTimes(app));

  const id = Math.floor(TRANSACTIONS / 2);
  const setup = `
    const { ApplicationModel } = await import("/js/mvc/models/application_model.js");
    const { Paginator } = await import("/js/mvc/paginator.js");
    class Transaction extends ApplicationModel { static tableName = "transactions"; }`;
  ratio(
    "record find",
    await inPage(app, setup, `await Transaction.find(${id});`),
    direct(database, [`SELECT * FROM transactions WHERE id = ${id}`]),
  );

  // The first page of a list: its count and its rows.
  const list = "SELECT * FROM transactions WHERE deleted_at IS NULL ORDER BY date DESC, id DESC";
  const count = "SELECT COUNT(*) AS n FROM transactions WHERE deleted_at IS NULL";
  ratio(
    "first 30-row page",
    await inPage(
      app,
      setup,
      `await new Paginator({ sql: ${JSON.stringify(list)}, countSql: ${JSON.stringify(count)} }).next();`,
    ),
    direct(database, [count, `${list} LIMIT 30 OFFSET 0`]),
  );
} finally {
  await app.stop();
}
