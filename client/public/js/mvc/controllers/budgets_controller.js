import { ApplicationController } from "./application_controller.js";
import { Budget } from "../models/budget.js";
import { BudgetCategory } from "../models/budget_category.js";
import { CategoryGroup } from "../models/category_group.js";
import { Transaction } from "../models/transaction.js";
import { currentUserId } from "../models/current_user.js";
import { isMonth, shiftMonth } from "../month.js";
import { currentMonth, monthLabel } from "../views/shared/_helpers.js";
import { show, notAMonth } from "../views/budgets/show.js";
import { incomeModal } from "../views/budgets/income_modal.js";

// The budget of one month: summary tiles and every group's categories.
export class BudgetsController extends ApplicationController {
  current() {
    this.navigate(`/budgets/${currentMonth()}`);
  }

  async show({ month }) {
    // Only well-formed months reach the records: anything else would create
    // a budget row for text that names no month.
    if (!isMonth(month)) {
      const head = String(month ?? "").slice(0, 7);
      this.render(notAMonth(month, isMonth(head) ? head : currentMonth()));
      return;
    }
    const [budget, groups] = await Promise.all([
      Budget.findOrCreateForMonth(month, currentUserId()),
      CategoryGroup.all(),
    ]);
    const [rows, spent, income] = await Promise.all([
      BudgetCategory.forBudget(budget.id),
      BudgetCategory.spentByBudget(budget.id),
      Transaction.incomeForMonth(month),
    ]);
    const categories = rows.map((c) => ({ ...c, spent: spent.get(c.id) ?? 0 }));
    const monthOptions = [];
    for (let offset = -6; offset <= 3; offset++) {
      const value = shiftMonth(month, offset);
      monthOptions.push([monthLabel(value), value, value === month]);
    }
    this.render(
      show({
        month,
        budget,
        groups,
        categories,
        totals: Budget.totals(budget, categories, income),
        previousMonth: shiftMonth(month, -1),
        nextMonth: shiftMonth(month, 1),
        monthOptions,
      }),
    );

    document.getElementById("budget-month-select")?.addEventListener("change", (event) => {
      this.navigate(`/budgets/${event.target.value}`);
    });
    document.getElementById("income-modal-btn")?.addEventListener("click", async () => {
      this.renderModal(incomeModal(month, await Transaction.incomeForMonth(month)));
    });
  }
}
