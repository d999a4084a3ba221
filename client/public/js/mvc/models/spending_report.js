import { dbExec } from "../../db.js";
import { monthRange, shiftMonth } from "../month.js";

// The figures of the reports page, summed inside the database. Spending is
// every live transaction that is neither income nor a transfer between own
// accounts, pending ones included, each counted by its absolute amount (so a
// refund adds to spending). Groups keep the order in which their first
// transaction (lowest id) occurs.
// The unary plus keeps the planner off the deleted_at index, which nearly
// every row matches, so that the date index narrows the rows instead.
const spending = (t = "") => `+${t}deleted_at IS NULL AND ${t}is_income = 0 AND ${t}untracked = 0`;
const DAY_MS = 24 * 60 * 60 * 1000;

// The six months up to and including `month`, oldest first.
export function trendMonths(month) {
  return [-5, -4, -3, -2, -1, 0].map((offset) => shiftMonth(month, offset));
}

// The UTC date of the moment 30 × 24 hours before `now`.
export function merchantCutoff(now = Date.now()) {
  return new Date(now - 30 * DAY_MS).toISOString().slice(0, 10);
}

// [{ name, total }] for spending dated in [start, end): a split transaction
// has no category of its own and counts in full under "Unassigned";
// categories of the same name in different months share one entry.
export async function spendingByCategory([start, end]) {
  const rows = await dbExec(
    `SELECT COALESCE(c.name, 'Unassigned') AS name, SUM(ABS(t.amount)) AS total, MIN(t.id) AS first_id
       FROM transactions t LEFT JOIN budget_categories c ON c.id = t.budget_category_id
      WHERE ${spending("t.")} AND t.date >= ? AND t.date < ?
      GROUP BY 1 ORDER BY first_id`,
    [start, end],
  );
  return rows.map(({ name, total }) => ({ name, total }));
}

// The six monthly sums of trendMonths(month), zeros where nothing was spent.
// A transaction belongs to the month of the first seven characters of its date.
export async function monthlyTrend(month) {
  const months = trendMonths(month);
  const rows = await dbExec(
    `SELECT substr(date, 1, 7) AS month, SUM(ABS(amount)) AS total
       FROM transactions
      WHERE ${spending()} AND date >= ? AND date < ?
      GROUP BY 1`,
    [months[0], shiftMonth(month, 1)],
  );
  const sums = new Map(rows.map((r) => [r.month, r.total]));
  return months.map((m) => ({ month: m, total: sums.get(m) ?? 0 }));
}

// The eight merchants with the most spending dated at or after `cutoff`
// (no upper bound), largest first, ties in order of first occurrence.
export async function topMerchants(cutoff) {
  const rows = await dbExec(
    `SELECT COALESCE(NULLIF(merchant_name, ''), NULLIF(name, ''), 'Unknown') AS name,
            SUM(ABS(amount)) AS total, MIN(id) AS first_id
       FROM transactions
      WHERE ${spending()} AND date >= ?
      GROUP BY 1 ORDER BY total DESC, first_id LIMIT 8`,
    [cutoff],
  );
  return rows.map(({ name, total }) => ({ name, total }));
}

// Balances of accounts under an existing institution: depository accounts are
// assets, credit accounts liabilities; other types count in neither.
export async function netWorth() {
  const [row] = await dbExec(
    `SELECT TOTAL(CASE WHEN a.account_type = 'depository' THEN COALESCE(a.current_balance, 0) END) AS assets,
            TOTAL(CASE WHEN a.account_type = 'credit' THEN COALESCE(a.current_balance, 0) END) AS liabilities
       FROM accounts a JOIN plaid_items p ON p.id = a.plaid_item_id`,
  );
  const assets = row?.assets ?? 0;
  const liabilities = row?.liabilities ?? 0;
  return { assets, liabilities, netWorth: assets - liabilities };
}

// Everything the reports page shows for `month`, read at once.
export async function spendingReport(month, now = Date.now()) {
  const [byCategory, trend, merchants, worth] = await Promise.all([
    spendingByCategory(monthRange(month)),
    monthlyTrend(month),
    topMerchants(merchantCutoff(now)),
    netWorth(),
  ]);
  return { month, byCategory, trend, merchants, ...worth };
}
