import { ApplicationModel } from "./application_model.js";

// One row per calendar month. Rows are looked up by their first seven
// characters (YYYY-MM), so a month stored with another day is found as well.
export class Budget extends ApplicationModel {
  static get tableName() {
    return "budgets";
  }

  static async findByMonth(month) {
    const rows = await this.exec(
      "SELECT * FROM budgets WHERE substr(month, 1, 7) = substr(?, 1, 7) ORDER BY id LIMIT 1",
      [String(month)],
    );
    return rows[0] ?? null;
  }

  static async findOrCreateForMonth(month, userId) {
    const found = await this.findByMonth(month);
    if (found) return found;
    return this.create({ user_id: userId, month: `${month}-01`, total_income: 0.0 });
  }
}
