// Crash trials of a statement import: OFX files chosen on the import page and
// confirmed, the program killed while it reads, plans or writes them.
//
// A confirmed import is one write, so each file's rows must be all there or
// none; a file the kill cut off is imported again on the next start, and
// every few imports a finished file is chosen again: neither may add a row
// twice.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { waitFor } from "../e2e/support/app.mjs";
import { ofxStatement } from "../e2e/support/ofx_statement.mjs";
import { rows } from "./database.mjs";
import { dbOf, outcome } from "./outcome.mjs";

// More than one insert's worth of rows, so a file takes several statements.
const ROWS = 450;

function ofxFile(k) {
  const day = (i) => `202401${String((i % 28) + 1).padStart(2, "0")}`;
  const transactions = Array.from(
    { length: ROWS },
    (_, i) =>
      `<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>${day(i)}<TRNAMT>-${(i % 97) + 1}.25` +
      `<FITID>F${k}-${i}<NAME>S${k}-${i}</STMTTRN>`,
  );
  return ofxStatement({ accountId: "000555000111", balance: "1000.00", transactions });
}

function fileOf(state, k) {
  const path = join(state.dirs.home, `statement-${k}.ofx`);
  writeFileSync(path, ofxFile(k));
  return path;
}

// The import page with `path` chosen: its counts line once the preview is
// drawn ("N new · M already imported · U unreadable").
async function choose(app, path) {
  const { session } = app;
  await session.execute("import('/js/router.js').then((m) => m.navigate('/imports/new'))");
  await session.type(await app.waitForElement("#import-file-input", { timeout: 20000 }), path);
  return waitFor(
    async () => {
      const text = await session.execute(
        "return document.getElementById('import-counts')?.textContent ?? ''",
      );
      return /^\d+ new/.test(text) && text;
    },
    { timeout: 60000, message: "the import's counts" },
  );
}

export const statementImport = {
  name: "statement import",
  kind: "live",
  killAfter: [500, 8000],
  setup: (state) =>
    Object.assign(state, {
      next: 0,
      imported: [],
      inFlight: null,
      again: 0,
      choices: 0,
      cutOff: 0,
    }),
  async drive(app, state) {
    const { session } = app;
    while (!state.killed) {
      // The file a kill cut off first; then now and then a finished one.
      let k = state.inFlight;
      if (k === null) {
        state.choices++;
        k =
          state.imported.length && state.choices % 3 === 0
            ? state.imported[state.choices % state.imported.length]
            : state.next++;
      }
      state.inFlight = k;
      const counts = await choose(app, fileOf(state, k));
      if (state.killed) return;
      if (counts.startsWith("0 new")) {
        // Everything already there: nothing to confirm.
        state.again++;
      } else {
        await session.click(await app.waitForElement("#import-submit", { timeout: 20000 }));
        await waitFor(
          async () =>
            state.killed ||
            session.execute(
              "return location.pathname === '/transactions' && Boolean(document.getElementById('transactions-list'))",
            ),
          { timeout: 120000, message: "the imported account's transactions" },
        );
        if (state.killed) return;
      }
      if (!state.imported.includes(k)) state.imported.push(k);
      state.inFlight = null;
    }
  },
  acknowledged: (state) => state.imported.length + state.again,
  summary: (state) => `${state.cutOff} kills amid an import`,
  check(state) {
    const result = outcome();
    if (state.inFlight !== null) state.cutOff++;
    const db = dbOf(state);
    const files = new Map(
      rows(
        db,
        `SELECT substr(name, 2, instr(name, '-') - 2) AS k, COUNT(*) AS n,
           COUNT(DISTINCT plaid_transaction_id) AS ids
         FROM transactions WHERE name GLOB 'S[0-9]*-[0-9]*' GROUP BY k`,
      ).map((r) => [Number(r.k), r]),
    );
    for (const [k, { n, ids }] of files) {
      if (ids !== n) {
        result.letIn++;
        result.notes.push(`statement ${k}: ${n - ids} rows stored twice`);
      }
      if (ids !== ROWS) {
        result.letIn++;
        result.notes.push(`statement ${k} half imported (${ids} of ${ROWS})`);
      }
    }
    for (const k of state.imported) {
      if (files.get(k)?.ids !== ROWS) {
        result.lost++;
        result.notes.push(`confirmed statement ${k} gone`);
      }
    }
    const [{ accounts }] = rows(
      db,
      "SELECT COUNT(*) AS accounts FROM accounts WHERE plaid_account_id LIKE 'manual:%'",
    );
    if (accounts > 1) {
      result.letIn++;
      result.notes.push(`${accounts} accounts made for one statement account`);
    }
    return result;
  },
};
