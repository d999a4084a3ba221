import { dbExec } from "../../db.js";

// Grouped reads behind the dashboard, so that it reads a handful of rows
// whatever the number of transactions.

// Spent per category of one budget, keyed by category id: the live, non-income
// transactions assigned directly plus every split row in the category, the
// same figure as BudgetCategory.spentAmount, read in two statements in total
// instead of one per category.
export async function spentByCategory(budgetId) {
  const categories = "SELECT id FROM budget_categories WHERE budget_id = ?";
  const [direct, splits] = await Promise.all([
    dbExec(
      `SELECT budget_category_id AS id, SUM(amount) AS total FROM transactions
        WHERE budget_category_id IN (${categories}) AND +deleted_at IS NULL AND is_income = 0
        GROUP BY budget_category_id`,
      [budgetId],
    ),
    dbExec(
      `SELECT budget_category_id AS id, SUM(amount) AS total FROM transaction_splits
        WHERE budget_category_id IN (${categories})
        GROUP BY budget_category_id`,
      [budgetId],
    ),
  ]);
  const spent = new Map();
  const directById = new Map(direct.map((r) => [r.id, r.total ?? 0]));
  const splitById = new Map(splits.map((r) => [r.id, r.total ?? 0]));
  for (const id of new Set([...directById.keys(), ...splitById.keys()])) {
    spent.set(id, (directById.get(id) ?? 0) + (splitById.get(id) ?? 0));
  }
  return spent;
}

// Transactions of any date waiting for a category: live, no category of their
// own (split ones included), neither income nor a transfer.
export async function unassignedCount() {
  const [row] = await dbExec(
    `SELECT COUNT(*) AS n FROM transactions
      WHERE deleted_at IS NULL AND budget_category_id IS NULL AND is_income = 0 AND untracked = 0`,
  );
  return row?.n ?? 0;
}

// The newest live transactions, in list order (date, then id, descending).
export function recentTransactions(limit = 8) {
  return dbExec(
    "SELECT * FROM transactions WHERE deleted_at IS NULL ORDER BY date DESC, id DESC LIMIT ?",
    [limit],
  );
}
