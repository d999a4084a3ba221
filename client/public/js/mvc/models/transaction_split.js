import { ApplicationModel } from "./application_model.js";
import { dbBatch } from "../../db.js";

// One share of a transaction in a budget category. Amounts are positive; the
// shares of a transaction add up to its absolute amount.
export class TransactionSplit extends ApplicationModel {
  static get tableName() {
    return "transaction_splits";
  }

  // The splits of a transaction in id order, with their category's name and
  // emoji; splits whose category is gone are left out.
  static forTransaction(transactionId) {
    return this.exec(
      `SELECT s.*, c.name AS category_name, c.emoji AS category_emoji
       FROM transaction_splits s JOIN budget_categories c ON c.id = s.budget_category_id
       WHERE s.transaction_id = ? ORDER BY s.id ASC`,
      [transactionId],
    );
  }

  static async destroyForTransaction(transactionId) {
    await this.run("DELETE FROM transaction_splits WHERE transaction_id = ?", [transactionId]);
  }

  // Replaces every split of a transaction with `shares` ([{ budget_category_id,
  // amount }] in order) and clears the transaction's own category, all in one
  // database transaction: on failure nothing of it is written.
  static async replaceForTransaction(transactionId, shares) {
    const now = this.now();
    await dbBatch([
      { sql: "DELETE FROM transaction_splits WHERE transaction_id = ?", bind: [transactionId] },
      {
        sql: "UPDATE transactions SET budget_category_id = NULL, updated_at = ? WHERE id = ?",
        bind: [now, transactionId],
      },
      ...shares.map((s) => ({
        sql: `INSERT INTO transaction_splits
              (transaction_id, budget_category_id, amount, created_at, updated_at)
              VALUES (?, ?, ?, ?, ?)`,
        bind: [transactionId, s.budget_category_id, s.amount, now, now],
      })),
    ]);
  }
}
