import { ApplicationModel } from "./application_model.js";
import { dbBatch } from "../../db.js";

// Spending of a category: its live, non-income transactions plus every split
// row pointing at it (a split counts whatever became of its transaction).
const DIRECT_SPENT = `SELECT budget_category_id AS id, SUM(amount) AS total FROM transactions
  WHERE +deleted_at IS NULL AND is_income = 0 AND budget_category_id IN (SELECT id FROM cats)
  GROUP BY budget_category_id`;
const SPLIT_SPENT = `SELECT budget_category_id AS id, SUM(amount) AS total FROM transaction_splits
  WHERE budget_category_id IN (SELECT id FROM cats)
  GROUP BY budget_category_id`;

// One planned line of one month's budget.
export class BudgetCategory extends ApplicationModel {
  static get tableName() {
    return "budget_categories";
  }

  // Every category of every month with its budget's stored month; categories
  // without a budget row are left out.
  static all() {
    return this.exec(
      `SELECT c.*, b.month AS budget_month FROM budget_categories c
       JOIN budgets b ON b.id = c.budget_id
       ORDER BY b.month DESC, c.name ASC, c.id ASC`,
    );
  }

  // The rows of `all()` with only what selectors show: id, name, emoji and
  // budget_month. The hand-entry form offers thousands of them, so the
  // timestamps and amounts stay behind.
  static choices() {
    return this.exec(
      `SELECT c.id, c.name, c.emoji, b.month AS budget_month FROM budget_categories c
       JOIN budgets b ON b.id = c.budget_id
       ORDER BY b.month DESC, c.name ASC, c.id ASC`,
    );
  }

  // The rows of `choices()` whose budget month begins with one of `months`
  // (the first seven characters of transaction dates), in the same order. A
  // list page asks only for the months of the rows it shows.
  static choicesForMonths(months) {
    const wanted = [...new Set(months)].filter(Boolean);
    if (wanted.length === 0) return Promise.resolve([]);
    const matches = wanted.map(() => "substr(b.month, 1, length(?)) = ?").join(" OR ");
    // Budgets first: a few hundred months, each with its categories by the
    // budget index, instead of every category of every month.
    return this.exec(
      `SELECT c.id, c.name, c.emoji, b.month AS budget_month FROM budgets b
       CROSS JOIN budget_categories c ON c.budget_id = b.id
       WHERE ${matches}
       ORDER BY b.month DESC, c.name ASC, c.id ASC`,
      wanted.flatMap((month) => [month, month]),
    );
  }

  // The stored months of the budgets, newest first.
  static async budgetMonths() {
    const rows = await this.exec("SELECT DISTINCT month FROM budgets ORDER BY month DESC");
    return rows.map((r) => r.month);
  }

  // The rows of `choices()` whose budget's stored month lies from `oldest` to
  // `newest`, both included, in the same order: a run of `budgetMonths()`
  // reads one slice of the whole list. The budgets lead the join, so that a
  // slice reads only its months' categories.
  static choicesBetween(newest, oldest) {
    return this.exec(
      `SELECT c.id, c.name, c.emoji, b.month AS budget_month FROM budgets b
       CROSS JOIN budget_categories c ON c.budget_id = b.id
       WHERE b.month <= ? AND b.month >= ?
       ORDER BY b.month DESC, c.name ASC, c.id ASC`,
      [newest, oldest],
    );
  }

  // The rows of `choices()` whose name is one of `names`, in the same order.
  // Merchant rules name their category; these are all the rows they can mean.
  static choicesNamed(names) {
    const wanted = [...new Set(names)];
    if (wanted.length === 0) return Promise.resolve([]);
    return this.exec(
      `SELECT c.id, c.name, c.emoji, b.month AS budget_month FROM budget_categories c
       JOIN budgets b ON b.id = c.budget_id
       WHERE c.name IN (${wanted.map(() => "?").join(", ")})
       ORDER BY b.month DESC, c.name ASC, c.id ASC`,
      wanted,
    );
  }

  // Each name of the rows of `choices()` once, in the order of JavaScript's
  // default sort.
  static async choiceNames() {
    const rows = await this.exec(
      `SELECT DISTINCT c.name FROM budget_categories c JOIN budgets b ON b.id = c.budget_id`,
    );
    return rows.map((r) => r.name).sort();
  }

  // The categories of one budget with their group; categories whose group is
  // gone are left out.
  static forBudget(budgetId) {
    return this.exec(
      `SELECT c.*, g.name AS group_name, g.position AS group_position FROM budget_categories c
       JOIN category_groups g ON g.id = c.category_group_id
       WHERE c.budget_id = ?
       ORDER BY g.position ASC, c.name ASC, c.id ASC`,
      [budgetId],
    );
  }

  // Copies every category line of one month's budget into another in one
  // database transaction, so that a crash never leaves half a month behind.
  // `onProgress(done, total)`, optional, hears the total (with none done)
  // before the copy and again once every line is written.
  static async copyFromBudget(fromBudgetId, toBudgetId, onProgress = () => {}) {
    const source = await this.exec("SELECT * FROM budget_categories WHERE budget_id = ?", [
      fromBudgetId,
    ]);
    onProgress(0, source.length);
    if (source.length === 0) return;
    const now = this.now();
    await dbBatch(
      source.map((c) => ({
        sql: `INSERT INTO budget_categories
              (budget_id, category_group_id, name, emoji, planned_amount, created_at, updated_at)
              VALUES (?, ?, ?, ?, ?, ?, ?)`,
        bind: [toBudgetId, c.category_group_id, c.name, c.emoji, c.planned_amount, now, now],
      })),
    );
    onProgress(source.length, source.length);
  }

  static async spentAmount(budgetCategoryId) {
    const rows = await this.exec(
      `SELECT
         (SELECT COALESCE(SUM(amount), 0) FROM transactions
           WHERE budget_category_id = ? AND deleted_at IS NULL AND is_income = 0)
       + (SELECT COALESCE(SUM(amount), 0) FROM transaction_splits
           WHERE budget_category_id = ?) AS spent`,
      [budgetCategoryId, budgetCategoryId],
    );
    return rows[0]?.spent ?? 0;
  }

  // The spent figure of every category of one budget in one statement, as a
  // Map from category id to the same figure `spentAmount` gives. The tables
  // have no index on the category, so one pass over them beats one per
  // category by far.
  static async spentByBudget(budgetId) {
    const rows = await this.exec(
      `WITH cats AS (SELECT id FROM budget_categories WHERE budget_id = ?)
       SELECT cats.id AS id, COALESCE(d.total, 0) + COALESCE(s.total, 0) AS spent
       FROM cats
       LEFT JOIN (${DIRECT_SPENT}) d ON d.id = cats.id
       LEFT JOIN (${SPLIT_SPENT}) s ON s.id = cats.id`,
      [budgetId],
    );
    return new Map(rows.map((r) => [r.id, r.spent]));
  }
}
