import { BudgetCategory } from "./models/budget_category.js";
import { categoryChoiceOptions } from "./views/transactions/new.js";
import { nextTask } from "./next_task.js";

// Budget months read per slice: a few thousand categories at most.
const MONTHS_PER_SLICE = 24;

// The hand-entry form's category selector offers every category of every
// month. A long history holds tens of thousands of them, so the form is drawn
// with the month of its date only ("— Unassigned —" and then that block), and
// this fills in the other months a slice at a time, newest first, each option
// at its place in the whole list: newer months before the block, older ones
// after it. The user can pick from the block at once; what is already chosen
// stays chosen. Stops when the selector leaves the page. Resolves once the
// list is complete.
export async function offerEveryCategory(select, month) {
  const block = select.options[1] ?? null;
  const months = await BudgetCategory.budgetMonths();
  for (let at = 0; at < months.length; at += MONTHS_PER_SLICE) {
    if (!select.isConnected) return;
    const slice = months.slice(at, at + MONTHS_PER_SLICE);
    const rows = await BudgetCategory.choicesBetween(slice[0], slice[slice.length - 1]);
    if (!select.isConnected) return;
    const others = rows.filter((c) => !String(c.budget_month ?? "").startsWith(month));
    const newer = block ? others.filter((c) => String(c.budget_month) > month) : [];
    const older = block ? others.filter((c) => String(c.budget_month) < month) : others;
    if (newer.length) block.insertAdjacentHTML("beforebegin", categoryChoiceOptions(newer));
    if (older.length) select.insertAdjacentHTML("beforeend", categoryChoiceOptions(older));
    await nextTask();
  }
}
