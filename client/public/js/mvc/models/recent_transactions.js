import { dbExec } from "../../db.js";

// The newest live transactions in list order (date, then id, descending),
// read without loading the rest of the list.
export function recentTransactions(limit = 8) {
  return dbExec(
    `SELECT t.* FROM transactions t WHERE +t.deleted_at IS NULL
      ORDER BY t.date DESC, t.id DESC LIMIT ?`,
    [limit],
  );
}
