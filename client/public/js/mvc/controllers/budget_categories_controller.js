import { ApplicationController, closeModal } from "./application_controller.js";
import { Budget } from "../models/budget.js";
import { BudgetCategory } from "../models/budget_category.js";
import { CategoryGroup } from "../models/category_group.js";
import { Transaction } from "../models/transaction.js";
import { currentUserId } from "../models/current_user.js";
import { Paginator } from "../paginator.js";
import { isMonth } from "../month.js";
import { startEndlessScroll } from "../endless_scroll.js";
import {
  focusAutofocus,
  formValues,
  readAmount,
  optionalText,
  optionalId,
} from "../form_values.js";
import { currentMonth } from "../views/shared/_helpers.js";
import { newCategory } from "../views/budget_categories/new.js";
import { edit, missingCategory } from "../views/budget_categories/edit.js";
import { transactions } from "../views/budget_categories/transactions.js";
import { transactionRow } from "../views/budget_categories/transaction_row.js";
import { copyProgress } from "../views/budget_categories/copy_progress.js";
import { confirmDialog } from "../../confirm_dialog.js";
import { onSave } from "../form_save.js";

function categoryAttributes(form) {
  const values = formValues(form);
  return {
    name: values.name ?? "",
    emoji: optionalText(values.emoji),
    planned_amount: readAmount(values.planned_amount),
    category_group_id: optionalId(values.category_group_id),
  };
}

// Adding, copying, editing and listing the categories of a month's budget.
export class BudgetCategoriesController extends ApplicationController {
  async new({ budget_id, category_group_id }) {
    const [groups, budget] = await Promise.all([CategoryGroup.all(), Budget.find(budget_id)]);
    const back = `/budgets/${budget ? String(budget.month).slice(0, 7) : currentMonth()}`;
    this.renderModal(newCategory({ budgetId: budget_id, groupId: category_group_id, groups }), {
      onClose: () => this.navigate(back),
    });
    const form = document.getElementById("new-category-form");
    focusAutofocus(form);
    onSave(form, async () => {
      await BudgetCategory.create({
        budget_id: optionalId(formValues(form).budget_id),
        ...categoryAttributes(form),
      });
      closeModal();
      this.navigate(back);
    });
  }

  async copyFrom({ month, from_month }) {
    // The budget page explains a malformed month; nothing is created for it.
    if (!isMonth(month)) {
      this.navigate(`/budgets/${month ?? ""}`);
      return;
    }
    const userId = currentUserId();
    const [target, source] = await Promise.all([
      Budget.findOrCreateForMonth(month, userId),
      Budget.findByMonth(from_month),
    ]);
    if (source) {
      let bar = null;
      await BudgetCategory.copyFromBudget(source.id, target.id, (done, total) => {
        if (!total) return;
        if (!bar) {
          this.render(copyProgress(from_month, month, total));
          bar = document.getElementById("copy-progress");
        }
        bar.value = done;
      });
    }
    this.navigate(`/budgets/${month}`);
  }

  async edit({ id }) {
    const [category, groups] = await Promise.all([BudgetCategory.find(id), CategoryGroup.all()]);
    if (!category) {
      this.render(missingCategory(id));
      return;
    }
    const budget = await Budget.find(category.budget_id);
    const month = budget ? String(budget.month).slice(0, 7) : null;
    const backPath = `/budgets/${month ?? currentMonth()}`;
    const cancelPath = month ? `/budgets/${month}` : "/budgets";
    this.render(edit({ category, groups, backPath, cancelPath }));

    const form = document.getElementById("edit-category-form");
    focusAutofocus(form);
    onSave(form, async () => {
      await BudgetCategory.update(id, categoryAttributes(form));
      this.navigate(backPath);
    });
    document.getElementById("delete-category-btn")?.addEventListener("click", async (event) => {
      event.preventDefault();
      if (!(await confirmDialog(`Delete "${category.name}"?`))) return;
      await BudgetCategory.destroy(id);
      this.navigate(backPath);
    });
  }

  async transactions({ id }) {
    const [category, spent] = await Promise.all([
      BudgetCategory.find(id),
      BudgetCategory.spentAmount(id),
    ]);
    if (!category) {
      this.render(missingCategory(id));
      return;
    }
    const budget = await Budget.find(category.budget_id);
    const pager = new Paginator({
      ...Transaction.forBudgetCategoryQuery(category.id),
      perPage: 30,
    });
    const rows = await pager.next();
    const month = budget ? String(budget.month).slice(0, 7) : "";
    this.render(transactions({ category, month, rows, spent, pager }));
    startEndlessScroll({ pager, renderRow: transactionRow });
  }
}
