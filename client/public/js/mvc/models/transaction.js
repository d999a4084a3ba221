import { ApplicationModel } from "./application_model.js";
import { monthRange } from "../month.js";
import { TEXT_INDEX_VERSION } from "../../migrations.js";

// The fields a bank delivery owns; everything else on a row is the user's.
export const BANK_OWNED_FIELDS = [
  "account_id",
  "amount",
  "date",
  "name",
  "merchant_name",
  "pending",
  "plaid_category",
];

// Rows per insert statement of a batch upsert: 500 bind values, well inside
// SQLite's limit on the values of one statement.
const UPSERT_ROWS = 50;

const LIST_ORDER = "ORDER BY t.date DESC, t.id DESC";
// Unary plus keeps the planner off the deleted_at index (nearly every row is
// live) so that lists walk the date index in order instead of sorting.
const LIVE = "+t.deleted_at IS NULL";
const UNASSIGNED = "t.budget_category_id IS NULL AND t.is_income = 0 AND t.untracked = 0";
const TRANSACTIONS = "transactions t";
// The rows the trigram index names and those changed since it was brought up
// to date, each looked up by id. CROSS JOIN keeps this order: candidates
// first, instead of a walk of every row by date.
const SEARCHED = `(SELECT rowid AS id FROM transactions_search WHERE transactions_search MATCH ?
    UNION SELECT id FROM transactions_search_pending) s
  CROSS JOIN transactions t ON t.id = s.id`;
const withAccount = (from) => `SELECT t.*, COALESCE(a.name, '') AS account_name
  FROM ${from} LEFT JOIN accounts a ON a.id = t.account_id`;
const WITH_ACCOUNT = withAccount(TRANSACTIONS);

// All live rows: every row but the deleted ones. SQLite counts a whole table
// from its pages without reading an entry, and deleted rows are few.
const LIVE_COUNT = `SELECT (SELECT COUNT(*) FROM transactions)
  - (SELECT COUNT(*) FROM transactions WHERE deleted_at IS NOT NULL) AS n`;
// Live unassigned rows, counted on the index of exactly those.
const UNASSIGNED_COUNT = `SELECT COUNT(*) AS n FROM transactions t
  WHERE t.deleted_at IS NULL AND ${UNASSIGNED}`;

// Lists walk the date index. Counts of all live rows and of the unassigned
// ones have shapes of their own (above); a count with other conditions keeps
// off the deleted_at index and uses the index those conditions have.
function query(select, conditions, bind, from = TRANSACTIONS) {
  const where = conditions.join(" AND ");
  const only = (...wanted) =>
    from === TRANSACTIONS &&
    conditions.length === wanted.length &&
    wanted.every((c, i) => conditions[i] === c);
  let countSql = `SELECT COUNT(*) AS n FROM ${from} WHERE ${where}`;
  if (only(LIVE)) countSql = LIVE_COUNT;
  else if (only(LIVE, UNASSIGNED)) countSql = UNASSIGNED_COUNT;
  return { sql: `${select} WHERE ${where} ${LIST_ORDER}`, countSql, bind };
}

// The trigram index's query for a LIKE text: trigrams of each stretch between
// wildcards ("%" and "_"), all required. A row the LIKE matches holds every
// trigram of each stretch, in one name or the other and whatever the case, so
// any choice of them finds every such row (and some others, which the LIKE
// then drops). Reading a trigram's rows is the search's main cost and common
// trigrams name most rows, so each stretch asks for the fewest that cover it
// end to end: one every three characters, and the last three. Null when no
// stretch is three characters long: the index cannot narrow such a search.
export function trigramQuery(text) {
  const trigrams = new Set();
  for (const stretch of String(text).split(/[%_]/)) {
    const chars = [...stretch];
    if (chars.length < 3) continue;
    const starts = [];
    for (let i = 0; i + 3 <= chars.length; i += 3) starts.push(i);
    if (starts.at(-1) !== chars.length - 3) starts.push(chars.length - 3);
    for (const i of starts) trigrams.add(chars.slice(i, i + 3).join(""));
  }
  if (trigrams.size === 0) return null;
  return [...trigrams].map((t) => `"${t.replaceAll('"', '""')}"`).join(" AND ");
}

let textIndexed = false;

// One money movement on an account. Positive amounts leave the account,
// negative ones come in. Rows are deleted softly (deleted_at) and every read
// here but the bank-id lookup sees live rows only.
export class Transaction extends ApplicationModel {
  static get tableName() {
    return "transactions";
  }

  // ---- Queries for paged lists ({ sql, countSql, bind }) ----

  // Whether the text filter's trigram index is built (asked once per page
  // load).
  static async textIndexBuilt() {
    if (!textIndexed) {
      const rows = await this.exec("SELECT 1 AS yes FROM schema_migrations WHERE version = ?", [
        TEXT_INDEX_VERSION,
      ]);
      textIndexed = rows.length > 0;
    }
    return textIndexed;
  }

  // Folds the rows changed since the last fold into the trigram index, in one
  // transaction; with nothing to fold it writes nothing. Searches find those
  // rows before the fold too (they read the pending ids besides the index),
  // only more slowly the more there are.
  static async foldTextIndex() {
    const [changed] = await this.exec(
      "SELECT EXISTS (SELECT 1 FROM transactions_search_pending) AS any",
    );
    if (!changed?.any) return;
    await this.batch([
      {
        sql: `DELETE FROM transactions_search
          WHERE rowid IN (SELECT id FROM transactions_search_pending)`,
        bind: [],
      },
      {
        sql: `INSERT INTO transactions_search (rowid, name, merchant_name)
          SELECT id, name, merchant_name FROM transactions
          WHERE id IN (SELECT id FROM transactions_search_pending)`,
        bind: [],
      },
      { sql: "DELETE FROM transactions_search_pending", bind: [] },
    ]);
  }

  // Whether the trigram index is built; when it is, brings it up to date.
  static async readyTextIndex() {
    if (!(await this.textIndexBuilt())) return false;
    await this.foldTextIndex();
    return true;
  }

  // The transaction list with its filters: month (YYYY-MM), account_id
  // (leading digits), q (LIKE text, wildcards allowed) and unassigned ("1").
  // With `textIndex` a search of three characters or more goes through the
  // trigram index first, besides the rows changed since its last fold (see
  // foldTextIndex); the rows are the same.
  static listQuery({ month, account_id, q, unassigned } = {}, { textIndex = false } = {}) {
    const search = q && textIndex ? trigramQuery(q) : null;
    const conditions = [LIVE];
    const bind = search ? [search] : [];
    if (month) {
      conditions.push("t.date >= ? AND t.date < ?");
      bind.push(...monthRange(month));
    }
    if (account_id) {
      const id = parseInt(String(account_id), 10);
      if (Number.isNaN(id)) {
        conditions.push("0");
      } else {
        conditions.push("t.account_id = ?");
        bind.push(id);
      }
    }
    if (q) {
      conditions.push("(t.name LIKE ? OR t.merchant_name LIKE ?)");
      bind.push(`%${q}%`, `%${q}%`);
    }
    if (unassigned === "1") conditions.push(UNASSIGNED);
    if (search) return query(withAccount(SEARCHED), conditions, bind, SEARCHED);
    return query(WITH_ACCOUNT, conditions, bind);
  }

  static unassignedQuery() {
    return query(WITH_ACCOUNT, [LIVE, UNASSIGNED], []);
  }

  // Each live transaction once that is assigned to the category directly or
  // has a split row in it.
  static forBudgetCategoryQuery(budgetCategoryId) {
    return query(
      "SELECT t.* FROM transactions t",
      [
        LIVE,
        `(t.budget_category_id = ? OR t.id IN
          (SELECT transaction_id FROM transaction_splits WHERE budget_category_id = ?))`,
      ],
      [budgetCategoryId, budgetCategoryId],
    );
  }

  // ---- Reads ----

  static all() {
    return this.exec(`SELECT t.* FROM transactions t WHERE ${LIVE} ${LIST_ORDER}`);
  }

  static async find(id) {
    const rows = await this.exec("SELECT * FROM transactions WHERE id = ? AND deleted_at IS NULL", [
      id,
    ]);
    return rows[0] ?? null;
  }

  static unassigned() {
    return this.exec(
      `SELECT t.* FROM transactions t WHERE ${LIVE} AND ${UNASSIGNED} ${LIST_ORDER}`,
    );
  }

  // The id, name and date of `limit` unassigned transactions in list order,
  // from the first or after the row `after` ({ date, id }); a caller that
  // must see every unassigned row reads them this way, a slice at a time.
  static unassignedNames(after, limit) {
    const cursor = after ? "AND (t.date, t.id) < (?, ?)" : "";
    return this.exec(
      `SELECT t.id, t.name, t.date FROM transactions t
       WHERE ${LIVE} AND ${UNASSIGNED} ${cursor} ${LIST_ORDER} LIMIT ?`,
      after ? [after.date, after.id, limit] : [limit],
    );
  }

  static async unassignedCount() {
    const rows = await this.exec(UNASSIGNED_COUNT);
    return rows[0]?.n ?? 0;
  }

  static forBudgetCategory(budgetCategoryId) {
    const { sql, bind } = this.forBudgetCategoryQuery(budgetCategoryId);
    return this.exec(sql, bind);
  }

  static forAccount(accountId) {
    return this.exec(
      `SELECT t.* FROM transactions t WHERE t.account_id = ? AND ${LIVE} ${LIST_ORDER}`,
      [accountId],
    );
  }

  static async countForAccount(accountId) {
    const rows = await this.exec(
      "SELECT COUNT(*) AS n FROM transactions WHERE account_id = ? AND deleted_at IS NULL",
      [accountId],
    );
    return rows[0]?.n ?? 0;
  }

  static incomeForMonth(month) {
    return this.exec(
      `SELECT t.* FROM transactions t
       WHERE ${LIVE} AND t.is_income = 1 AND t.date >= ? AND t.date < ? ${LIST_ORDER}`,
      monthRange(month),
    );
  }

  // ---- Writes ----

  // Bank deliveries: updates the row carrying the bank id (live or not) with
  // exactly the given attributes, so user-owned fields survive; otherwise
  // inserts a fresh, unassigned row. Null for a row that stays deleted.
  static async upsertByPlaidId(plaidTransactionId, attrs) {
    const rows = await this.exec(
      "SELECT id FROM transactions WHERE plaid_transaction_id = ? LIMIT 1",
      [plaidTransactionId],
    );
    if (rows.length > 0) return this.update(rows[0].id, attrs);
    return this.create({
      ...attrs,
      plaid_transaction_id: plaidTransactionId,
      is_income: 0,
      untracked: 0,
    });
  }

  // The same insert-or-update for many deliveries, as statements of a batch
  // that write a whole page in one transaction: each statement inserts up to
  // UPSERT_ROWS rows, in order, and a row whose bank id is already stored (or
  // came earlier in the same statement) updates that row's bank-owned fields
  // instead. `deliveries` are { plaidTransactionId, fields } with the
  // bank-owned fields.
  static upsertByPlaidIdStatements(deliveries, now = this.now()) {
    const columns = BANK_OWNED_FIELDS.join(", ");
    const updates = BANK_OWNED_FIELDS.map((c) => `${c} = excluded.${c}`).join(", ");
    const row = `(${BANK_OWNED_FIELDS.map(() => "?").join(", ")}, ?, 0, 0, ?, ?)`;
    const statements = [];
    for (let i = 0; i < deliveries.length; i += UPSERT_ROWS) {
      const chunk = deliveries.slice(i, i + UPSERT_ROWS);
      statements.push({
        sql: `INSERT INTO transactions
          (${columns}, plaid_transaction_id, is_income, untracked, created_at, updated_at)
          VALUES ${chunk.map(() => row).join(", ")}
          ON CONFLICT (plaid_transaction_id) WHERE plaid_transaction_id IS NOT NULL
          DO UPDATE SET ${updates}, updated_at = excluded.updated_at`,
        bind: chunk.flatMap(({ plaidTransactionId, fields }) => [
          ...BANK_OWNED_FIELDS.map((column) => fields[column] ?? null),
          plaidTransactionId,
          now,
          now,
        ]),
      });
    }
    return statements;
  }

  static destroyByPlaidIdStatement(plaidTransactionId, now = this.now()) {
    return {
      sql: "UPDATE transactions SET deleted_at = ?, updated_at = ? WHERE plaid_transaction_id = ?",
      bind: [now, now, plaidTransactionId],
    };
  }

  static async destroy(id) {
    const now = this.now();
    await this.run("UPDATE transactions SET deleted_at = ?, updated_at = ? WHERE id = ?", [
      now,
      now,
      id,
    ]);
  }

  static async destroyByPlaidId(plaidTransactionId) {
    const { sql, bind } = this.destroyByPlaidIdStatement(plaidTransactionId);
    await this.run(sql, bind);
  }

  // Hard-deletes every transaction of an account, live or not (disconnect).
  static async destroyAllForAccount(accountId) {
    await this.run("DELETE FROM transactions WHERE account_id = ?", [accountId]);
  }

  // Moves the date, remembering the date from before the first move.
  static async updateDate(id, newDate) {
    await this.run(
      `UPDATE transactions
       SET original_date = COALESCE(original_date, date), date = ?, updated_at = ?
       WHERE id = ?`,
      [newDate, this.now(), id],
    );
  }

  // Removes later copies of one bank purchase delivered under two bank ids:
  // among live bank rows equal in account, date, amount and name, only the
  // lowest id stays. Hand entries and deleted rows are never touched, nor are
  // rows imported from statement files ("file:" ids): their ids already tell
  // two equal purchases of one day apart.
  static async deduplicateByNaturalKey() {
    await this.run(
      `DELETE FROM transactions
       WHERE deleted_at IS NULL AND plaid_transaction_id IS NOT NULL
         AND plaid_transaction_id NOT LIKE 'file:%'
         AND id NOT IN (
           SELECT MIN(id) FROM transactions
           WHERE deleted_at IS NULL AND plaid_transaction_id IS NOT NULL
             AND plaid_transaction_id NOT LIKE 'file:%'
           GROUP BY account_id, date, amount, name)`,
    );
  }
}
