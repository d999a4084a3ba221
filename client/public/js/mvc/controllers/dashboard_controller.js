import { ApplicationController } from "./application_controller.js";
import { Account } from "../models/account.js";
import { Budget } from "../models/budget.js";
import { BudgetCategory } from "../models/budget_category.js";
import { PlaidItem } from "../models/plaid_item.js";
import { SinkingFund } from "../models/sinking_fund.js";
import { Transaction } from "../models/transaction.js";
import { recentTransactions } from "../models/recent_transactions.js";
import { importWasRefused } from "../import_outcome.js";
import { currentMonth } from "../views/shared/_helpers.js";
import { dashboardNoBudget, dashboardShow } from "../views/dashboard/show.js";
import { isOverBudget } from "../views/dashboard/rows.js";
import { incomeModal } from "../views/budgets/income_modal.js";

// The start page: the current month at a glance. It only reads.
export class DashboardController extends ApplicationController {
  async show() {
    // The reload after an import lands here; a refused file is explained on
    // the data page.
    if (await importWasRefused()) {
      this.navigate("/data");
      return;
    }
    const month = currentMonth();
    const [budget, institutions, accounts, funds] = await Promise.all([
      Budget.findByMonth(month),
      PlaidItem.all(),
      Account.all(),
      SinkingFund.all(),
    ]);
    if (!budget) {
      this.render(dashboardNoBudget(month));
      return;
    }
    // Spent and the unassigned count are summed in the database, and only the
    // eight newest transactions are read, whatever the size of the history.
    const [unassignedCount, categoryRows, spent, income, recent] = await Promise.all([
      Transaction.unassignedCount(),
      BudgetCategory.forBudget(budget.id),
      BudgetCategory.spentByBudget(budget.id),
      Transaction.incomeForMonth(month),
      recentTransactions(8),
    ]);
    const categories = categoryRows.map((c) => ({ ...c, spent: spent.get(c.id) ?? 0 }));
    const { totalIncome, totalSpent, remaining, toAssign } = Budget.totals(
      budget,
      categories,
      income,
    );
    const names = new Map(categories.map((c) => [c.id, c.name]));

    this.render(
      dashboardShow({
        month,
        institutions,
        syncable: institutions.filter((i) => i.proxy_external_id),
        accounts,
        funds,
        unassignedCount,
        categories,
        overBudget: categories.filter(isOverBudget),
        totalIncome,
        totalSpent,
        remaining,
        toAssign,
        recent: recent.map((t) => ({ transaction: t, label: names.get(t.budget_category_id) })),
      }),
    );

    this.mainContent.querySelector("#income-modal-btn")?.addEventListener("click", async () => {
      this.renderModal(incomeModal(month, await Transaction.incomeForMonth(month)));
    });
  }
}
