// See bank_sync.sh. Prints figures and their ratios; nothing here asserts a
// speed.
//
//   node --import ./client/test/support/register.mjs bench/bank_sync.mjs WORK_DIR
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { startSandbox } from "../client/test/proxy/support/sandbox.mjs";
import { waitFor } from "../tests/e2e/support/app.mjs";
import { waitForShell } from "../tests/e2e/support/page_helpers.mjs";
import { invokeAs, signUp } from "../tests/e2e/support/sandbox_account.mjs";
import { startSignedIn } from "../tests/e2e/support/signed_in.mjs";

const { Transaction } = await import("../client/public/js/mvc/models/transaction.js");
const { Account } = await import("../client/public/js/mvc/models/account.js");
const { PlaidItem } = await import("../client/public/js/mvc/models/plaid_item.js");
const { readAccountBalances, readSyncPage } =
  await import("../client/public/js/bank_sync/bank_results.js");

const [work] = process.argv.slice(2);
// About 10,000 transactions: 370 days of 27 purchases and the regular bills.
const HISTORY = ["--history-days", "370", "--daily-purchases", "27"];
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

const sandbox = await startSandbox({
  args: [...HISTORY, "--starting-balance", "100000", "--quiet"],
});

const api = (token, capability, payload) => invokeAs(sandbox, token, capability, payload);
const register = () => signUp(sandbox);

// A new connection with its history already released, so that no timed run
// pays for making it up.
async function link(token, publicToken) {
  const linked = await api(token, "exchange_token", { public_token: publicToken });
  const { accounts } = await api(token, "get_accounts", { external_id: linked.external_id });
  return { externalId: linked.external_id, name: linked.institution_name, accounts };
}

// The calls a sync makes, straight over HTTP: every page with its balances.
// Resolves to { ms, pages: [[sync result, accounts result], ...] }.
async function directSync(token, externalId, cursor = null) {
  const pages = [];
  const start = performance.now();
  for (let more = true; more;) {
    const payload = { external_id: externalId };
    if (cursor) payload.cursor = cursor;
    const page = await api(token, "sync_transactions", payload);
    const accounts = await api(token, "get_accounts", { external_id: externalId });
    pages.push([page, accounts]);
    cursor = page.next_cursor || cursor;
    more = page.has_more === true;
  }
  return { ms: performance.now() - start, pages, cursor };
}

// The statements the program writes for those pages, one list per page.
function pageStatements(pages, accountIds, externalId) {
  return pages.map(([result, accounts]) => {
    const page = readSyncPage(result);
    const statements = Transaction.upsertByPlaidIdStatements(
      page.upserts
        .filter((u) => accountIds.has(u.plaidAccountId))
        .map((u) => ({
          plaidTransactionId: u.plaidTransactionId,
          fields: { ...u.fields, account_id: accountIds.get(u.plaidAccountId) },
        })),
    );
    for (const id of page.removed) statements.push(Transaction.destroyByPlaidIdStatement(id));
    if (page.nextCursor) statements.push(PlaidItem.cursorStatement(externalId, page.nextCursor));
    for (const b of readAccountBalances(accounts)) {
      statements.push(Account.updateBalanceStatement(b.plaidAccountId, b.current, b.available));
    }
    return statements;
  });
}

// Milliseconds to write the pages directly on a copy of `database`.
function directWrites(database, pages, name) {
  const copy = join(work, `${name}.db`);
  copyFileSync(database, copy);
  if (existsSync(`${database}-wal`)) copyFileSync(`${database}-wal`, `${copy}-wal`);
  const file = join(work, `${name}.json`);
  writeFileSync(file, JSON.stringify(pages));
  return Number(execFileSync(process.env.QUENFOLD_SQL_BATCHES, [copy, file]).toString()) / 1000;
}

async function storeConnection(app, { externalId, name, accounts }) {
  const itemId = await app.insert("plaid_items", {
    user_id: 1,
    access_token: "proxy",
    item_id: externalId,
    institution_name: name,
    proxy_external_id: externalId,
  });
  const ids = new Map();
  for (const a of accounts) {
    const id = await app.insert("accounts", {
      plaid_item_id: itemId,
      plaid_account_id: a.plaid_account_id,
      name: a.name,
      account_type: a.account_type,
      subtype: a.subtype,
      mask: a.mask,
    });
    ids.set(a.plaid_account_id, id);
  }
  return ids;
}

// Milliseconds from the click on the cost dialog's "Confirm" to the start of
// the load of "/accounts" that ends the run.
async function timedSync(app) {
  const { session } = app;
  await session.execute("document.getElementById('main-content').replaceChildren();");
  await app.go("/accounts");
  await app.waitFor("[data-controller=plaid-sync] button");
  await session.execute(`
    localStorage.removeItem("bench_confirmed_at");
    document.addEventListener("click", (event) => {
      if (event.target.closest?.("[data-capability-confirm] [data-answer=confirm]")) {
        localStorage.setItem("bench_confirmed_at", String(performance.timeOrigin + performance.now()));
      }
    }, true);
    window.__beforeSync = true;
    document.querySelector("[data-controller=plaid-sync] button").click();`);
  await session.click(await app.waitFor("[data-capability-confirm] [data-answer=confirm]"));
  await waitFor(
    () => session.execute("return !window.__beforeSync && location.pathname === '/accounts'"),
    { timeout: 600000, interval: 50, message: "the load of /accounts" },
  );
  await waitForShell(app);
  const [confirmedAt, loadedAt] = await session.execute(
    "return [Number(localStorage.getItem('bench_confirmed_at')), performance.timeOrigin];",
  );
  return loadedAt - confirmedAt;
}

const report = (label, ms, aMs, bMs) => {
  const floor = aMs + bMs;
  const aim = aMs + 2 * bMs + 1000;
  console.log(
    `${label}: ${seconds(ms)}; floor ${seconds(floor)} = sandbox over HTTP ${seconds(aMs)} + ` +
      `SQLite one transaction per page ${seconds(bMs)}; ratio ${(ms / floor).toFixed(2)}; ` +
      `aim (HTTP + 2 × SQLite + 1 s) ${seconds(aim)}: ratio ${(ms / aim).toFixed(2)}`,
  );
};

let app;
try {
  const user = await register();
  // One connection for the program, one for the HTTP floor of the next sync.
  const bank = await link(user.token, "public-sandbox-bench-sync");
  const twin = await link(user.token, "public-sandbox-bench-twin");

  app = await startSignedIn({ tokens: user });
  await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
    sandbox.baseUrl,
  ]);
  const accountIds = await storeConnection(app, bank);
  await app.quit();
  const database = app.appDataPath("quenfold.db");
  const before = join(work, "before.db");
  copyFileSync(database, before);
  if (existsSync(`${database}-wal`)) copyFileSync(`${database}-wal`, `${before}-wal`);
  await app.launch([]);
  await waitForShell(app);

  // (a) and (b) of the first sync, over the very pages the program will get.
  const first = await directSync(user.token, bank.externalId);
  const firstWrites = directWrites(
    before,
    pageStatements(first.pages, accountIds, bank.externalId),
    "first",
  );
  const firstMs = await timedSync(app);
  const [{ n }] = await app.sql("SELECT COUNT(*) AS n FROM transactions");
  report(
    `first sync, ${n.toLocaleString("en-US")} transactions in ${first.pages.length} pages`,
    firstMs,
    first.ms,
    firstWrites,
  );

  // The next sync is one new bank day; its HTTP floor is the same day on the
  // twin connection, its SQLite floor that day's pages on the synced data.
  const twinUp = await directSync(user.token, twin.externalId);
  const day = await directSync(user.token, twin.externalId, twinUp.cursor);
  await app.quit();
  const synced = join(work, "synced.db");
  copyFileSync(database, synced);
  if (existsSync(`${database}-wal`)) copyFileSync(`${database}-wal`, `${synced}-wal`);
  await app.launch([]);
  await waitForShell(app);
  // The twin's accounts stand for the synced connection's, role by role.
  const twinIds = new Map(
    twin.accounts.map((a, i) => [
      a.plaid_account_id,
      accountIds.get(bank.accounts[i].plaid_account_id),
    ]),
  );
  const dayWrites = directWrites(
    synced,
    pageStatements(day.pages, twinIds, bank.externalId),
    "day",
  );
  const nextMs = await timedSync(app);
  report(`next sync, one bank day in ${day.pages.length} page(s)`, nextMs, day.ms, dayWrites);
} finally {
  await app?.stop();
  await sandbox.stop();
}
