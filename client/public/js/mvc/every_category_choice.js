import { BudgetCategory } from "./models/budget_category.js";
import { categoryChoiceOptions } from "./views/transactions/new.js";
import { nextTask } from "./next_task.js";

// Budget months read per slice: a few thousand categories at most.
const MONTHS_PER_SLICE = 24;

// The hand-entry form's category selector offers every category of every
// month. A long history holds tens of thousands of them, and the web view
// lays a selector out anew, measuring every option, whenever its options
// change: with that many, each change would freeze the window for a good part
// of a second. So the form is drawn with the month of its date only ("—
// Unassigned —" and that month's categories), and the whole list is read a
// slice at a time into a copy of the selector outside the page, which then
// takes the selector's place in one step, keeping what is chosen; if the user
// is in the selector at that moment, it waits until they leave it. Stops when
// the selector leaves the page. Resolves once the whole list is shown.
export async function offerEveryCategory(select) {
  const whole = select.cloneNode(false);
  whole.replaceChildren(select.options[0].cloneNode(true));
  const months = await BudgetCategory.budgetMonths();
  for (let at = 0; at < months.length; at += MONTHS_PER_SLICE) {
    if (!select.isConnected) return;
    const slice = months.slice(at, at + MONTHS_PER_SLICE);
    const rows = await BudgetCategory.choicesBetween(slice[0], slice[slice.length - 1]);
    whole.insertAdjacentHTML("beforeend", categoryChoiceOptions(rows));
    await nextTask();
  }
  if (select.ownerDocument.activeElement === select) {
    await new Promise((resolve) => select.addEventListener("blur", resolve, { once: true }));
  }
  if (!select.isConnected) return;
  whole.value = select.value;
  if (whole.selectedIndex < 0) whole.selectedIndex = 0;
  select.replaceWith(whole);
}
