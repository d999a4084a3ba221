import { ApplicationModel } from "./application_model.js";
import { monthRange } from "../month.js";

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
const WITH_ACCOUNT = `SELECT t.*, COALESCE(a.name, '') AS account_name
  FROM transactions t LEFT JOIN accounts a ON a.id = t.account_id`;

// Lists walk the date index. A count of all live rows uses the deleted_at
// index, which covers it; a count with more conditions keeps off it and uses
// the index those conditions have.
function query(select, conditions, bind) {
  const where = conditions.join(" AND ");
  const countWhere =
    conditions.length === 1 && conditions[0] === LIVE ? "t.deleted_at IS NULL" : where;
  return {
    sql: `${select} WHERE ${where} ${LIST_ORDER}`,
    countSql: `SELECT COUNT(*) AS n FROM transactions t WHERE ${countWhere}`,
    bind,
  };
}

// One money movement on an account. Positive amounts leave the account,
// negative ones come in. Rows are deleted softly (deleted_at) and every read
// here but the bank-id lookup sees live rows only.
export class Transaction extends ApplicationModel {
  static get tableName() {
    return "transactions";
  }

  // ---- Queries for paged lists ({ sql, countSql, bind }) ----

  // The transaction list with its filters: month (YYYY-MM), account_id
  // (leading digits), q (LIKE text, wildcards allowed) and unassigned ("1").
  static listQuery({ month, account_id, q, unassigned } = {}) {
    const conditions = [LIVE];
    const bind = [];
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

  static async unassignedCount() {
    const rows = await this.exec(
      `SELECT COUNT(*) AS n FROM transactions t WHERE ${LIVE} AND ${UNASSIGNED}`,
    );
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
