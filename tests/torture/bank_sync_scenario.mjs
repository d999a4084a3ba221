// Crash trials of a bank sync: the program pages a linked sandbox bank
// through "Sync All" and is killed while it writes the pages.
//
// Each page is one write of its transactions, its removals and the cursor
// after it, so whatever the kill leaves must be exactly the bank as of the
// stored cursor: the cursor names a position in the bank's list of events,
// and the harness asks the sandbox for the transactions live at that
// position. Rows beyond it or missing from it are a half-applied page.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  newAccount,
  sandboxMissing,
  startSandbox,
} from "../../client/test/proxy/support/sandbox.mjs";
import { waitFor } from "../e2e/support/app.mjs";
import { rows } from "./database.mjs";
import { dbOf, inPage, outcome } from "./outcome.mjs";

// Some 1,800 bank transactions, about 18 pages of 100.
// Tokens that outlive a long run: the harness asks the sandbox itself too.
const SANDBOX_ARGS = ["--history-days", "60", "--daily-purchases", "30", "--access-ttl", "86400"];
// Enough for every sync of a long run and for the harness's own look.
const CREDITS_CENTS = 10_000_000;
const SYNC_BUTTON = "[data-controller=plaid-sync] button";

async function api(state, capability, payload = {}) {
  const response = await fetch(`${state.sandbox.baseUrl}/api/capability`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      Authorization: `Bearer ${state.user.token}`,
    },
    body: JSON.stringify({ capability, payload }),
  });
  const body = await response.json();
  if (!response.ok) throw new Error(`${capability}: ${response.status} ${body.error}`);
  return body;
}

async function register(sandbox) {
  const { email, password } = newAccount();
  const response = await fetch(`${sandbox.baseUrl}/api/auth/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password, password_confirmation: password }),
  });
  if (response.status !== 201) throw new Error(`register: ${response.status}`);
  return response.json();
}

// The position in the bank's events that a stored cursor names (0 for none).
function positionOf(cursor) {
  if (!cursor) return 0;
  const text = Buffer.from(cursor, "base64url").toString("utf8");
  return Number(text.slice(text.lastIndexOf(":") + 1));
}

// The bank's live transaction ids at `position`, paged from the start as a
// first sync would; the bank's past never changes, so each is asked once.
async function liveAt(state, position) {
  if (state.liveAt.has(position)) return state.liveAt.get(position);
  const live = new Set();
  let reached = 0;
  let cursor = null;
  while (reached < position) {
    const payload = { external_id: state.externalId, count: Math.min(500, position - reached) };
    if (cursor) payload.cursor = cursor;
    const page = await api(state, "sync_transactions", payload);
    for (const t of [...page.added, ...page.modified]) live.add(t.plaid_transaction_id);
    for (const t of page.removed) live.delete(t.plaid_transaction_id);
    cursor = page.next_cursor;
    reached = positionOf(cursor);
  }
  state.liveAt.set(position, live);
  return live;
}

// The connection and its accounts, stored the way bank linking stores them.
async function linkBank(app, state) {
  const { external_id: externalId, institution_name: name } = await api(state, "exchange_token", {
    public_token: "public-sandbox-torture",
  });
  const { accounts } = await api(state, "get_accounts", { external_id: externalId });
  const linked = await inPage(
    app,
    `async (externalId, name, accounts) => {
      const { dbRun, dbExec } = await import("/js/db.js");
      await dbRun(
        "INSERT INTO plaid_items (user_id, access_token, item_id, institution_name, proxy_external_id) VALUES (1, 'proxy', ?, ?, ?)",
        [externalId, name, externalId]);
      const [{ id }] = await dbExec("SELECT last_insert_rowid() AS id");
      for (const a of accounts) {
        await dbRun(
          "INSERT INTO accounts (plaid_item_id, plaid_account_id, name, official_name, account_type, subtype, mask) VALUES (?, ?, ?, ?, ?, ?, ?)",
          [id, a.plaid_account_id, a.name, a.official_name, a.account_type, a.subtype, a.mask]);
      }
      return true;
    }`,
    [externalId, name, accounts],
  );
  if (linked) state.externalId = externalId;
}

export const bankSync = {
  name: "bank sync pages",
  kind: "live",
  killAfter: [1000, 15000],
  skip: () => sandboxMissing,
  async setup(state) {
    state.sandbox = await startSandbox({
      args: [...SANDBOX_ARGS, "--starting-balance", String(CREDITS_CENTS)],
    });
    state.user = await register(state.sandbox);
    writeFileSync(
      join(state.dirs.appData, "auth.json"),
      JSON.stringify({ tvn_token: state.user.token, tvn_refresh_token: state.user.refresh_token }),
    );
    Object.assign(state, {
      externalId: null,
      liveAt: new Map(),
      acked: 0,
      syncs: 0,
      position: 0,
      cutOff: 0,
    });
  },
  async teardown(state) {
    await state.sandbox?.stop();
  },
  async afterStart(app, state) {
    // Web Storage written just before a kill may be gone: set it each start.
    await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
      state.sandbox.baseUrl,
    ]);
    if (!state.externalId) await linkBank(app, state);
    return outcome();
  },
  // Sync All until the kill. Every second finished sync is followed by a
  // fresh start (no rows, no cursor), so most kills land in a long history;
  // the others sync a new bank day, where pending purchases post and leave.
  async drive(app, state) {
    const { session } = app;
    while (!state.killed) {
      if (state.syncs > 0 && state.syncs % 2 === 0 && state.acked > 0) {
        const reset = await inPage(
          app,
          `async () => {
            const { dbBatch } = await import("/js/db.js");
            await dbBatch([
              { sql: "DELETE FROM transactions", bind: [] },
              { sql: "UPDATE plaid_items SET cursor = NULL", bind: [] },
            ]);
            return true;
          }`,
        );
        if (!reset) return;
        state.acked = 0;
        state.position = 0;
      }
      await session.execute("import('/js/router.js').then((m) => m.navigate('/accounts'))");
      await app.waitForElement(SYNC_BUTTON, { timeout: 20000 });
      await session.execute(
        "window.__beforeSync = true; document.querySelector(arguments[0]).click();",
        [SYNC_BUTTON],
      );
      await session.click(
        await app.waitForElement("[data-capability-confirm] [data-answer=confirm]", {
          timeout: 20000,
        }),
      );
      await waitFor(
        async () =>
          state.killed ||
          (await session.execute("return !window.__beforeSync && location.pathname")) ===
            "/accounts",
        { timeout: 300000, message: "the end of the sync" },
      );
      if (state.killed) return;
      const cursor = await inPage(
        app,
        `async () => {
          const { dbExec } = await import("/js/db.js");
          return (await dbExec("SELECT cursor FROM plaid_items"))[0]?.cursor ?? null;
        }`,
      );
      if (cursor === undefined) return;
      // The finished sync is acknowledged up to its last page.
      state.acked = positionOf(cursor);
      state.syncs++;
    }
  },
  acknowledged: (state) => state.syncs,
  summary: (state) => `${state.cutOff} kills after new pages`,
  async check(state) {
    const result = outcome();
    const db = dbOf(state);
    const [item] = rows(db, "SELECT cursor FROM plaid_items WHERE proxy_external_id IS NOT NULL");
    if (!item) return result;
    const position = positionOf(item.cursor);
    if (position < state.acked) {
      result.lost++;
      result.notes.push(`cursor back at ${position} after a sync finished at ${state.acked}`);
    }
    const stored = rows(db, "SELECT plaid_transaction_id AS id, deleted_at FROM transactions");
    const ids = stored.map((r) => r.id);
    if (new Set(ids).size !== ids.length) {
      result.letIn++;
      result.notes.push(`${ids.length - new Set(ids).size} bank transactions stored twice`);
    }
    const live = new Set(stored.filter((r) => r.deleted_at === null).map((r) => r.id));
    const expected = await liveAt(state, position);
    const beyond = [...live].filter((id) => !expected.has(id)).length;
    const missing = [...expected].filter((id) => !live.has(id)).length;
    if (beyond || missing) {
      result.letIn++;
      result.notes.push(
        `half-applied page at position ${position}: ${beyond} rows beyond the cursor, ${missing} missing`,
      );
    }
    // A kill that left the cursor somewhere new landed amid the pages.
    if (position !== state.position) state.cutOff++;
    state.position = position;
    return result;
  },
};
