import { currentMonth } from "slabkit";
import { ApplicationController } from "./application_controller.js";
import { Account } from "../models/account.js";
import { Budget } from "../models/budget.js";
import { BudgetCategory } from "../models/budget_category.js";
import { PlaidItem } from "../models/plaid_item.js";
import { SinkingFund } from "../models/sinking_fund.js";
import { Transaction } from "../models/transaction.js";
import { recentTransactions } from "../models/recent_transactions.js";
import { dashboardNoBudget, dashboardShow } from "../views/dashboard/show.js";
import { isOverBudget } from "../views/dashboard/rows.js";
import { incomeModal } from "../views/budgets/income_modal.js";

const num = (v) => Number(v) || 0;
const incomeTotal = (transactions) => transactions.reduce((s, t) => s + Math.abs(num(t.amount)), 0);

// The start page: the current month at a glance. It only reads.
export class DashboardController extends ApplicationController {
  async show() {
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
    const [count, categoryRows, spent, income, recent] = await Promise.all([
      Transaction.unassignedCount(),
      BudgetCategory.forBudget(budget.id),
      BudgetCategory.spentByBudget(budget.id),
      Transaction.incomeForMonth(month),
      recentTransactions(8),
    ]);
    const categories = categoryRows.map((c) => ({ ...c, spent: spent.get(c.id) ?? 0 }));
    const totalIncome = incomeTotal(income) + num(budget.total_income);
    const totalSpent = categories.reduce((s, c) => s + num(c.spent), 0);
    const planned = categories.reduce((s, c) => s + num(c.planned_amount), 0);
    const names = new Map(categories.map((c) => [c.id, c.name]));

    this.render(
      dashboardShow({
        month,
        institutions,
        syncable: institutions.filter((i) => i.proxy_external_id),
        accounts,
        funds,
        unassignedCount: count,
        categories,
        overBudget: categories.filter(isOverBudget),
        totalIncome,
        totalSpent,
        remaining: totalIncome - totalSpent,
        toAssign: totalIncome - planned,
        recent: recent.map((t) => ({ transaction: t, label: names.get(t.budget_category_id) })),
      }),
    );

    this.mainContent.querySelector("#income-modal-btn")?.addEventListener("click", async () => {
      this.renderModal(incomeModal(month, await Transaction.incomeForMonth(month)));
    });
  }
}
