import { ApplicationModel } from "./application_model.js";
import { cents } from "../money.js";

const num = (v) => Number(v) || 0;

// One row per calendar month. Rows are looked up by their first seven
// characters (YYYY-MM), so a month stored with another day is found as well.
export class Budget extends ApplicationModel {
  static get tableName() {
    return "budgets";
  }

  // A month's figures, each to the cent so that "exactly zero" is what the
  // tiles show as $0.00: income (the absolute amounts of the income
  // transactions plus the budget's own income), planned and spent over the
  // categories (each with its `spent`), what is left to assign and to spend.
  static totals(budget, categories, income) {
    const totalIncome = cents(
      income.reduce((sum, t) => sum + Math.abs(num(t.amount)), 0) + num(budget.total_income),
    );
    const totalAssigned = cents(categories.reduce((sum, c) => sum + num(c.planned_amount), 0));
    const totalSpent = cents(categories.reduce((sum, c) => sum + num(c.spent), 0));
    return {
      totalIncome,
      totalAssigned,
      totalSpent,
      toAssign: cents(totalIncome - totalAssigned),
      remaining: cents(totalIncome - totalSpent),
    };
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
