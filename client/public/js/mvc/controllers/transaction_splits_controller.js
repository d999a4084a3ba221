import { ApplicationController, closeModal } from "./application_controller.js";
import { Transaction } from "../models/transaction.js";
import { TransactionSplit } from "../models/transaction_split.js";
import { Budget } from "../models/budget.js";
import { BudgetCategory } from "../models/budget_category.js";
import { newSplit } from "../views/transaction_splits/new_split.js";
import { cents } from "../money.js";
import { onSave } from "../form_save.js";

const EMPTY_ROWS = [{}, {}];

// The categories a transaction can be split into: its month's, or every
// category when that month has no budget.
async function offeredCategories(transaction) {
  const budget = transaction.date ? await Budget.findByMonth(transaction.date.slice(0, 7)) : null;
  return budget ? BudgetCategory.forBudget(budget.id) : BudgetCategory.all();
}

// Pairs the rows' categories and amounts by position and keeps the usable
// ones.
function sharesOf(form) {
  const categories = [...form.querySelectorAll('[name="splits[][budget_category_id]"]')];
  const amounts = [...form.querySelectorAll('[name="splits[][amount]"]')];
  return categories
    .map((select, i) => ({
      budget_category_id: parseInt(select.value, 10),
      amount: parseFloat(amounts[i]?.value ?? ""),
    }))
    .filter((s) => !Number.isNaN(s.budget_category_id) && s.amount > 0);
}

// The split dialog of one transaction.
export class TransactionSplitsController extends ApplicationController {
  async new({ transactionId }) {
    const transaction = await Transaction.find(transactionId);
    if (!transaction) {
      this.navigate("/transactions");
      return;
    }
    const [categories, existing] = await Promise.all([
      offeredCategories(transaction),
      TransactionSplit.forTransaction(transaction.id),
    ]);
    const total = Math.abs(transaction.amount);
    this.#show({
      transaction,
      total,
      categories,
      rows: existing.length >= 2 ? existing : EMPTY_ROWS,
    });
  }

  #show(view) {
    this.renderModal(newSplit(view), { onClose: () => this.navigate("/transactions") });
    const form = document.getElementById("splits-form");
    onSave(form, async () => {
      const shares = sharesOf(form);
      const sum = cents(shares.reduce((s, x) => s + x.amount, 0));
      if (shares.length < 2 || Math.abs(sum - view.total) > 0.005) {
        this.#show({
          ...view,
          // Never fewer than two rows: the dialog adds rows by copying one.
          rows: [...shares, ...EMPTY_ROWS].slice(0, Math.max(2, shares.length)),
          error: `Split amounts must sum to $${view.total.toFixed(2)}`,
        });
        return;
      }
      await TransactionSplit.replaceForTransaction(view.transaction.id, shares);
      closeModal();
      this.navigate("/transactions");
    });
  }
}
