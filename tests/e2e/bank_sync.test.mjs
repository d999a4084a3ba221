// The bank sync through the real program and the real sandbox proxy (started
// here on a port of its own): the cost dialog, the first and the next sync,
// the sync from a date, and a balance that runs out half-way.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { sandboxMissing, startSandbox } from "../../client/test/proxy/support/sandbox.mjs";
import { waitFor } from "./support/app.mjs";
import { invokeAs, signUp } from "./support/sandbox_account.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { textOf, waitForShell } from "./support/page_helpers.mjs";

// Just enough for linking (30 cents) and one page of a sync with its
// balances (2 cents); the main user tops up.
const STARTING_BALANCE = 33;

// The sandbox and the program of the suite that runs.
let sandbox;
let app;

const api = (token, capability, payload) => invokeAs(sandbox, token, capability, payload);
const register = () => signUp(sandbox);

function useSession(dirs, tokens) {
  writeFileSync(
    join(dirs.appData, "auth.json"),
    JSON.stringify({ tvn_token: tokens.token, tvn_refresh_token: tokens.refresh_token }),
  );
}

// Links a sandbox bank through the proxy and stores it as bank linking
// does: the connection row and its accounts.
async function linkBank(token, publicToken) {
  const { external_id: externalId, institution_name: name } = await api(token, "exchange_token", {
    public_token: publicToken,
  });
  const { accounts } = await api(token, "get_accounts", { external_id: externalId });
  const itemId = await app.insert("plaid_items", {
    user_id: 1,
    access_token: "proxy",
    item_id: externalId,
    institution_name: name,
    proxy_external_id: externalId,
  });
  for (const a of accounts) {
    await app.insert("accounts", {
      plaid_item_id: itemId,
      plaid_account_id: a.plaid_account_id,
      name: a.name,
      official_name: a.official_name,
      account_type: a.account_type,
      subtype: a.subtype,
      mask: a.mask,
    });
  }
  return { externalId, name, accounts };
}

// The bank's own view: its live transactions by id.
async function bankView(token, externalId) {
  const view = new Map();
  for (let offset = 0; ;) {
    const page = await api(token, "get_transactions", {
      external_id: externalId,
      start_date: "2000-01-01",
      end_date: "2100-01-01",
      offset,
      count: 500,
    });
    for (const t of page.transactions) view.set(t.plaid_transaction_id, t);
    if (!page.has_more) return view;
    offset = page.next_offset;
  }
}

const liveRows = () =>
  app.sql(
    `SELECT t.plaid_transaction_id AS id, t.amount, t.date, t.pending, t.name, a.plaid_account_id
     FROM transactions t JOIN accounts a ON a.id = t.account_id
     WHERE t.deleted_at IS NULL ORDER BY t.id`,
  );

// The live rows are the bank's transactions, each once. After a sync from a
// date, purchases equal in account, date, amount and name are kept once.
async function expectBankView(token, externalId, { onePerNaturalKey = false } = {}) {
  const view = await bankView(token, externalId);
  const rows = await liveRows();
  const key = (t) => JSON.stringify([t.plaid_account_id, t.date, t.amount, t.name]);
  if (onePerNaturalKey) {
    assert.equal(new Set(rows.map(key)).size, rows.length, "no natural key twice");
    assert.deepEqual(new Set(rows.map(key)), new Set([...view.values()].map(key)));
  } else {
    assert.equal(rows.length, view.size, "as many live rows as the bank holds");
  }
  for (const r of rows) {
    const t = view.get(r.id);
    assert.ok(t, `row ${r.id} is one of the bank's`);
    assert.deepEqual(
      [r.amount, r.date, r.pending, r.plaid_account_id],
      [t.amount, t.date, t.pending ? 1 : 0, t.plaid_account_id],
    );
  }
  return view;
}

// Clicks a sync button, confirms the cost and waits for the fresh load of
// `landing`. Returns the cost dialog's text.
async function syncWith(label, landing = "/accounts", { fromDate } = {}) {
  const { session } = app;
  await session.execute("document.getElementById('main-content').replaceChildren();");
  await app.go("/accounts");
  await app.waitFor("[data-controller=plaid-sync]");
  await session.execute(
    "window.__beforeSync = true; [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]).click();",
    [label],
  );
  if (fromDate) {
    await app.waitFor("#sync-from-date-input");
    await session.execute("document.getElementById('sync-from-date-input').value = arguments[0];", [
      fromDate,
    ]);
    await session.click(await app.waitFor("#sync-from-date-submit"));
  }
  const dialog = await app.waitFor("[data-capability-confirm]");
  const cost = (await session.text(dialog)).replace(/\s+/g, " ");
  await session.click(await app.waitFor("[data-capability-confirm] [data-answer=confirm]"));
  await waitFor(
    async () =>
      (await session.execute("return !window.__beforeSync && location.pathname")) === landing,
    { timeout: 120000, message: `the load of ${landing}` },
  );
  await waitForShell(app);
  return cost;
}

describe("bank sync", { skip: sandboxMissing }, () => {
  let user;
  let bank;

  before(async () => {
    sandbox = await startSandbox({ args: ["--starting-balance", String(STARTING_BALANCE)] });
    user = await register();
    await api(user.token, "add_credits", { amount_cents: 1000 });
    app = await startSignedIn({ tokens: user });
    await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
      sandbox.baseUrl,
    ]);
    bank = await linkBank(user.token, "public-sandbox-e2e-sync");
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  test("Sync All shows the quote, then brings the bank's transactions and balances", async () => {
    const quote = await (
      await fetch(`${sandbox.baseUrl}/api/capability/quote?capability=sync_transactions`, {
        headers: { Authorization: `Bearer ${user.token}` },
      })
    ).json();
    assert.equal(quote.total_charged_cents, 1.5);
    const cost = await syncWith("Sync All");
    assert.match(cost, /Sync Transactions/i);
    assert.match(cost, /\$0\.0050.*\$0\.0100.*\$0\.0150/);

    const view = await expectBankView(user.token, bank.externalId);
    assert.ok(view.size > 100, "the history takes more than one page");
    const { accounts } = await api(user.token, "get_accounts", { external_id: bank.externalId });
    const stored = await app.sql(
      "SELECT plaid_account_id, current_balance, available_balance FROM accounts ORDER BY id",
    );
    assert.deepEqual(
      stored,
      accounts.map((a) => ({
        plaid_account_id: a.plaid_account_id,
        current_balance: a.current_balance,
        available_balance: a.available_balance,
      })),
    );
    const page = await textOf(app, "#main-content");
    assert.ok(page.toLowerCase().includes(bank.name.toLowerCase()), "the bank's card is drawn");
    const [cursor] = await app.sql("SELECT cursor FROM plaid_items");
    assert.ok(cursor.cursor, "the cursor is stored");
  });

  test("the next sync is a new bank day: pending purchases post and leave", async () => {
    const pendingBefore = (await liveRows()).filter((r) => r.pending === 1).map((r) => r.id);
    assert.ok(pendingBefore.length > 0, "the history ends with pending purchases");
    await syncWith("Sync All");
    await expectBankView(user.token, bank.externalId);
    const gone = await app.sql(
      `SELECT COUNT(*) AS n FROM transactions
       WHERE deleted_at IS NOT NULL AND plaid_transaction_id IN (${pendingBefore.map(() => "?").join(", ")})`,
      pendingBefore,
    );
    assert.equal(gone[0].n, pendingBefore.length, "every pending version is soft-deleted");
  });

  test("Sync from Date fills a gap without duplicates", async () => {
    const rows = await liveRows();
    const gapDate = rows[Math.floor(rows.length / 2)].date;
    await app.sql("DELETE FROM transactions WHERE date <= ?", [gapDate]);
    const start = new Date(Date.now() - 120 * 86400000).toISOString().slice(0, 10);
    const cost = await syncWith("Sync from Date", "/accounts", { fromDate: start });
    assert.match(cost, /Get Transactions/i);
    await expectBankView(user.token, bank.externalId, { onePerNaturalKey: true });
  });

  test("a balance that runs out half-way ends on the billing page with the first page kept", async () => {
    const poor = await register();
    useSession(app.dirs, poor);
    await app.restart();
    await waitForShell(app);
    await app.sql("DELETE FROM transactions");
    await app.sql("DELETE FROM accounts");
    await app.sql("DELETE FROM plaid_items");
    const poorBank = await linkBank(poor.token, "public-sandbox-e2e-poor");
    await syncWith("Sync All", "/billing");
    const [{ n }] = await app.sql("SELECT COUNT(*) AS n FROM transactions");
    assert.equal(n, 100, "the first page of 100 is kept");
    const [item] = await app.sql("SELECT cursor FROM plaid_items WHERE proxy_external_id = ?", [
      poorBank.externalId,
    ]);
    assert.ok(item.cursor, "with its cursor, so the next sync goes on from there");
  });
});

describe("a bank sync cut off by a crash", { skip: sandboxMissing }, () => {
  let user;
  let bank;
  before(async () => {
    // About 3,300 transactions: some 33 pages.
    sandbox = await startSandbox({
      args: ["--history-days", "120", "--daily-purchases", "27", "--starting-balance", "10000"],
    });
    user = await register();
    app = await startSignedIn({ tokens: user });
    await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
      sandbox.baseUrl,
    ]);
    bank = await linkBank(user.token, "public-sandbox-e2e-crash");
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  test("a sync killed half-way and run again ends with the bank's rows, each once", async () => {
    const { session } = app;
    await app.go("/accounts");
    await app.waitFor("[data-controller=plaid-sync] button");
    await session.execute("document.querySelector('[data-controller=plaid-sync] button').click();");
    await session.click(await app.waitFor("[data-capability-confirm] [data-answer=confirm]"));
    await waitFor(
      async () => (await app.sql("SELECT COUNT(*) AS n FROM transactions"))[0].n >= 500,
      {
        timeout: 60000,
        message: "a few pages written",
      },
    );
    process.kill(app.pid, "SIGKILL");
    await app.quit();

    const database = app.appDataPath("quenfold.db");
    assert.equal(
      execFileSync("sqlite3", [database, "PRAGMA integrity_check"]).toString().trim(),
      "ok",
    );
    await app.launch([]);
    await waitForShell(app);
    const [{ n: kept }] = await app.sql("SELECT COUNT(*) AS n FROM transactions");
    const [{ cursor }] = await app.sql("SELECT cursor FROM plaid_items");
    assert.ok(
      kept >= 500 && cursor,
      "the pages written before the crash are kept with their cursor",
    );

    await syncWith("Sync All");
    const view = await expectBankView(user.token, bank.externalId);
    assert.ok(view.size > kept, "the second sync went on past the first one's pages");
    const [{ n: all }] = await app.sql("SELECT COUNT(*) AS n FROM transactions");
    const [{ n: ids }] = await app.sql(
      "SELECT COUNT(DISTINCT plaid_transaction_id) AS n FROM transactions",
    );
    assert.equal(all, ids, "no bank transaction stored twice");
  });
});
