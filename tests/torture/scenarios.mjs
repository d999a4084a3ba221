// What each crash trial does before the kill and what it checks after it.
//
// A live scenario drives writes through the running pages with the client's
// own modules and records each write once the page has reported it done; a
// boot scenario prepares the data tree, starts the program alone and kills
// it while it boots. `check` runs after the kill on the files left behind;
// `afterStart` runs on the next start, which must reach the shell. `setup`
// and `teardown` (either may be async) run once around a scenario's trials.
// Both answer { lost, letIn, notes }: lost counts acknowledged writes that
// are gone and damage; letIn counts half-done states that should never be
// seen (a half-copied month, a half-applied migration, a torn file).
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { accessToken } from "../e2e/support/session.mjs";
import { rows } from "./database.mjs";
import { bankSync } from "./bank_sync_scenario.mjs";
import { dbOf, inPage, outcome } from "./outcome.mjs";
import { statementImport } from "./statement_import_scenario.mjs";

const transactions = {
  name: "transactions and splits",
  kind: "live",
  setup: (state) => Object.assign(state, { created: [], split: [], noted: [], refs: null }),
  // An account and two categories for the writes to point at.
  async afterStart(app, state) {
    state.refs ??= await inPage(
      app,
      `async () => {
        const { dbRun, dbExec } = await import("/js/db.js");
        const id = async (sql, bind) => {
          await dbRun(sql, bind);
          return (await dbExec("SELECT last_insert_rowid() AS id"))[0].id;
        };
        const item = await id("INSERT INTO plaid_items (user_id, institution_name) VALUES (1, 'Cash')");
        const account = await id(
          "INSERT INTO accounts (plaid_item_id, plaid_account_id, name) VALUES (?, 'torture', 'Cash')",
          [item]);
        const group = await id("INSERT INTO category_groups (name) VALUES ('Torture')");
        const budget = await id("INSERT INTO budgets (user_id, month) VALUES (1, '2030-01-01')");
        const category = (name) => id(
          "INSERT INTO budget_categories (budget_id, category_group_id, name) VALUES (?, ?, ?)",
          [budget, group, name]);
        return { account, categories: [await category("One"), await category("Two")] };
      }`,
    );
    return outcome();
  },
  async drive(app, state) {
    for (let k = 0; !state.killed; k++) {
      const name = `tx-${state.trial}-${k}`;
      const id = await inPage(
        app,
        `async (name, amount, account_id) => {
          const { Transaction } = await import("/js/mvc/models/transaction.js");
          return (await Transaction.create({ account_id, name, amount, date: "2030-01-15" })).id;
        }`,
        [name, 10 + k, state.refs.account],
      );
      if (id === undefined) return;
      state.created.push(name);
      const shares = [
        { budget_category_id: state.refs.categories[0], amount: 4 },
        { budget_category_id: state.refs.categories[1], amount: 6 + k },
      ];
      const splitDone = await inPage(
        app,
        `async (id, shares) => {
          const { TransactionSplit } = await import("/js/mvc/models/transaction_split.js");
          await TransactionSplit.replaceForTransaction(id, shares);
          return true;
        }`,
        [id, shares],
      );
      if (!splitDone) return;
      state.split.push({ id, n: shares.length });
      const notes = `edited ${k}`;
      const noted = await inPage(
        app,
        `async (id, notes) => {
          const { Transaction } = await import("/js/mvc/models/transaction.js");
          await Transaction.update(id, { notes });
          return true;
        }`,
        [id, notes],
      );
      if (!noted) return;
      state.noted.push({ id, notes });
    }
  },
  acknowledged: (state) => state.created.length + state.split.length + state.noted.length,
  check(state) {
    const result = outcome();
    const db = dbOf(state);
    const live = new Set(
      rows(db, "SELECT name FROM transactions WHERE name LIKE 'tx-%' AND deleted_at IS NULL").map(
        (r) => r.name,
      ),
    );
    const missing = state.created.filter((n) => !live.has(n));
    result.lost += missing.length;
    if (missing.length) result.notes.push(`${missing.length} acknowledged transactions gone`);
    const counts = new Map(
      rows(
        db,
        `SELECT t.id, t.budget_category_id AS category, COUNT(s.id) AS n FROM transactions t
         LEFT JOIN transaction_splits s ON s.transaction_id = t.id
         WHERE t.name LIKE 'tx-%' GROUP BY t.id`,
      ).map((r) => [r.id, r]),
    );
    for (const { id, n } of state.split) {
      if (counts.get(id)?.n !== n) {
        result.lost++;
        result.notes.push(`splits of ${id} lost`);
      }
    }
    for (const [id, r] of counts) {
      if (r.n !== 0 && (r.n !== 2 || r.category !== null)) {
        result.letIn++;
        result.notes.push(`transaction ${id} half split`);
      }
    }
    const notes = new Map(
      rows(db, "SELECT id, notes FROM transactions WHERE name LIKE 'tx-%'").map((r) => [
        r.id,
        r.notes,
      ]),
    );
    for (const { id, notes: expected } of state.noted) {
      if (notes.get(id) !== expected) {
        result.lost++;
        result.notes.push(`notes of ${id} lost`);
      }
    }
    return result;
  },
};

const SOURCE_LINES = 12;

const copyMonth = {
  name: "copying a month",
  kind: "live",
  setup: (state) => Object.assign(state, { copied: [], sourceId: null, nextMonth: 0 }),
  async afterStart(app, state) {
    if (state.sourceId !== null) return outcome();
    state.sourceId = await inPage(
      app,
      `async (lines) => {
        const { Budget } = await import("/js/mvc/models/budget.js");
        const { BudgetCategory } = await import("/js/mvc/models/budget_category.js");
        const { CategoryGroup } = await import("/js/mvc/models/category_group.js");
        const group = await CategoryGroup.create({ name: "Torture" });
        const budget = await Budget.findOrCreateForMonth("2999-12", 1);
        for (let i = 0; i < lines; i++) {
          await BudgetCategory.create({ budget_id: budget.id, category_group_id: group.id,
                                        name: "Line " + i, planned_amount: 10 * i });
        }
        return budget.id;
      }`,
      [SOURCE_LINES],
    );
    return outcome();
  },
  async drive(app, state) {
    while (!state.killed) {
      // Every copy goes to a month of its own, across all trials.
      const index = state.nextMonth++;
      const month = `${3000 + Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, "0")}`;
      const done = await inPage(
        app,
        `async (month, sourceId) => {
          const { Budget } = await import("/js/mvc/models/budget.js");
          const { BudgetCategory } = await import("/js/mvc/models/budget_category.js");
          const target = await Budget.findOrCreateForMonth(month, 1);
          await BudgetCategory.copyFromBudget(sourceId, target.id);
          return true;
        }`,
        [month, state.sourceId],
      );
      if (!done) return;
      state.copied.push(`${month}-01`);
    }
  },
  acknowledged: (state) => state.copied.length,
  check(state) {
    const result = outcome();
    const counts = new Map(
      rows(
        dbOf(state),
        `SELECT b.month, COUNT(c.id) AS n FROM budgets b
         LEFT JOIN budget_categories c ON c.budget_id = b.id
         WHERE b.month >= '3000' GROUP BY b.id`,
      ).map((r) => [r.month, r.n]),
    );
    for (const [month, n] of counts) {
      if (n !== 0 && n !== SOURCE_LINES) {
        result.letIn++;
        result.notes.push(`${month} half copied (${n} of ${SOURCE_LINES})`);
      }
    }
    for (const month of state.copied) {
      if (counts.get(month) !== SOURCE_LINES) {
        result.lost++;
        result.notes.push(`copy of ${month} lost`);
      }
    }
    return result;
  },
};

const sessionFile = {
  name: "session file",
  kind: "live",
  setup: (state) => Object.assign(state, { written: -1 }),
  async drive(app, state) {
    for (let k = state.written + 1; !state.killed; k++) {
      const done = await inPage(
        app,
        `async (k, token) => {
          const m = await import("/js/auth_store_desktop.js");
          await m.hydrate();
          await m.authStoreDesktop.setItem("tvn_token", token);
          await m.authStoreDesktop.setItem("tvn_torture", String(k));
          return true;
        }`,
        [k, accessToken()],
      );
      if (!done) return;
      state.written = k;
    }
  },
  acknowledged: (state) => state.written + 1,
  check(state) {
    const result = outcome();
    const file = join(state.dirs.appData, "auth.json");
    let session = null;
    try {
      session = JSON.parse(readFileSync(file, "utf8"));
    } catch (error) {
      result.lost++;
      result.notes.push(`session file unreadable: ${error.message}`);
      return result;
    }
    if (typeof session.tvn_token !== "string" || session.tvn_token.split(".").length !== 3) {
      result.lost++;
      result.notes.push("access token gone");
    }
    if (Number(session.tvn_torture ?? -1) < state.written) {
      result.lost++;
      result.notes.push(`acknowledged write ${state.written} gone`);
    }
    return result;
  },
  async afterStart(app, state) {
    const result = outcome();
    const left = readdirSync(state.dirs.appData).filter((n) => /^auth\.json\..*\.tmp$/.test(n));
    if (left.length) {
      result.letIn += left.length;
      result.notes.push(`${left.length} copies of the session left after a start`);
    }
    return result;
  },
};

const exportOnData = {
  name: "export on /data",
  kind: "live",
  killAfter: [500, 4000],
  setup: (state) => Object.assign(state, { exported: 0 }),
  async afterStart(app, state) {
    const result = outcome();
    const left = readdirSync(state.dirs.appData).filter((n) => n.startsWith("export-"));
    if (left.length) {
      result.letIn += left.length;
      result.notes.push(`${left.length} export snapshots left after a start`);
    }
    return result;
  },
  async drive(app, state) {
    await app.session.execute("import('/js/router.js').then((m) => m.navigate('/data'))");
    const button = await app.waitForElement("#data-download-btn", { timeout: 10000 });
    while (!state.killed) {
      await app.session.click(button);
      const label = async () => app.session.text(button);
      for (let i = 0; i < 200 && /Preparing/i.test(await label()); i++) {
        await new Promise((r) => setTimeout(r, 25));
      }
      state.exported++;
    }
  },
  acknowledged: (state) => state.exported,
  check(state) {
    const result = outcome();
    for (const name of readdirSync(state.dirs.downloads)) {
      // Downloads in progress have hidden temporary names.
      if (name.startsWith(".") || name.endsWith(".wkdownload")) continue;
      const file = join(state.dirs.downloads, name);
      let verdict;
      try {
        const [row] = rows(file, "PRAGMA integrity_check");
        const history = rows(file, "SELECT COUNT(*) AS n FROM schema_migrations");
        verdict = row && Object.values(row)[0] === "ok" && history.length ? "ok" : "damaged";
      } catch (error) {
        verdict = error.message.split("\n")[0];
      }
      if (verdict !== "ok") {
        result.letIn++;
        result.notes.push(`torn download ${name}: ${verdict}`);
      }
    }
    return result;
  },
};

const MIGRATED = Array.from({ length: 20 }, (_, i) => i + 1);

const migration = {
  name: "migration from an older schema",
  kind: "boot",
  async afterStart(app, state) {
    const result = outcome();
    const versions = rows(dbOf(state), "SELECT version FROM schema_migrations").map(
      (r) => r.version,
    );
    if (MIGRATED.some((v) => !versions.includes(v))) {
      result.lost++;
      result.notes.push("a start left migrations unapplied");
    }
    return result;
  },
  // The database as a version without migrations 19 and 20 left it, with a
  // bank duplicate for 19 to remove and a hand-entered twin to keep.
  prepare(state) {
    execFileSync("sqlite3", [
      dbOf(state),
      `ALTER TABLE transactions DROP COLUMN original_date;
       DELETE FROM schema_migrations WHERE version IN (19, 20);
       DELETE FROM transactions WHERE name = 'dup';
       INSERT INTO transactions (account_id, plaid_transaction_id, name, amount, date)
         VALUES (1, 'p-${state.trial}-a', 'dup', 5, '2030-02-02'),
                (1, 'p-${state.trial}-b', 'dup', 5, '2030-02-02'),
                (1, NULL, 'dup', 5, '2030-02-02');`,
    ]);
  },
  check(state) {
    const result = outcome();
    const db = dbOf(state);
    const versions = rows(db, "SELECT version FROM schema_migrations").map((r) => r.version);
    const dups = rows(
      db,
      "SELECT COUNT(*) AS n FROM transactions WHERE name = 'dup' AND plaid_transaction_id IS NOT NULL AND deleted_at IS NULL",
    )[0].n;
    if (versions.includes(19) && dups !== 1) {
      result.letIn++;
      result.notes.push("version 19 recorded with duplicates left");
    }
    const hand = rows(
      db,
      "SELECT COUNT(*) AS n FROM transactions WHERE name = 'dup' AND plaid_transaction_id IS NULL",
    )[0].n;
    if (hand !== 1) {
      result.lost++;
      result.notes.push("the hand-entered twin is gone");
    }
    return result;
  },
};

const stagedImport = {
  name: "staged-import swap",
  kind: "boot",
  setup: (state) => Object.assign(state, { expected: null }),
  async afterStart(app, state) {
    const result = outcome();
    if (state.expected === null) return result;
    let marker = null;
    try {
      marker = rows(dbOf(state), "SELECT v FROM torture_marker")[0]?.v ?? null;
    } catch {
      marker = null;
    }
    if (marker !== state.expected) {
      result.lost++;
      result.notes.push(`imported data missing after a start (found ${marker})`);
    }
    if (existsSync(join(state.dirs.appData, "pending_import.db"))) {
      result.letIn++;
      result.notes.push("staged file still waiting after a full start");
    }
    return result;
  },
  // A backup of the live data with a new marker, staged for the next start.
  prepare(state) {
    const staged = join(state.dirs.appData, "pending_import.db");
    execFileSync("sqlite3", [dbOf(state), `VACUUM INTO '${staged.replaceAll("'", "''")}'`]);
    state.expected = `gen-${state.trial}`;
    execFileSync("sqlite3", [
      staged,
      `CREATE TABLE IF NOT EXISTS torture_marker (v TEXT);
       DELETE FROM torture_marker; INSERT INTO torture_marker VALUES ('${state.expected}');`,
    ]);
  },
  check(state) {
    const result = outcome();
    const live = existsSync(dbOf(state));
    const kept = existsSync(join(state.dirs.appData, "quenfold.previous.db"));
    const staged = existsSync(join(state.dirs.appData, "pending_import.db"));
    if (!live && !kept && !staged) {
      result.lost++;
      result.notes.push("no database left at all");
    }
    return result;
  },
};

export const SCENARIOS = [
  transactions,
  copyMonth,
  migration,
  exportOnData,
  stagedImport,
  sessionFile,
  bankSync,
  statementImport,
];
