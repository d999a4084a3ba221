import { html } from "slabkit";

// The category selectors of transaction cards. A card offers the categories
// of its transaction's month. A list page holds hundreds of options per
// screen of cards, and laying them out was most of the cost of drawing the
// list; so a selector starts with "— Unassigned —" and its own category, and
// gets the rest of its month when it is first used (see the
// "transaction-assign" behaviour). The page registers the categories it read.

const UNASSIGNED = html`<option value="">— Unassigned —</option>`;

let offered = [];
const byMonthOf = new WeakMap();

export function offerCategories(categories) {
  offered = categories;
}

// The categories whose budget month begins with `month`, in their order.
export function categoriesOfMonth(month, categories = offered) {
  let byMonth = byMonthOf.get(categories);
  if (!byMonth) byMonthOf.set(categories, (byMonth = new Map()));
  if (!byMonth.has(month)) {
    byMonth.set(
      month,
      categories.filter((c) => month && String(c.budget_month ?? "").startsWith(month)),
    );
  }
  return byMonth.get(month);
}

function option(c, selectedId) {
  const selected = Number(c.id) === Number(selectedId) ? " selected" : "";
  return html`<option value="${Number(c.id)}"${selected}>${c.name}</option>`;
}

// What a selector shows before it is used.
export function initialOptions(month, selectedId, categories = offered) {
  const own = categoriesOfMonth(month, categories).find((c) => Number(c.id) === Number(selectedId));
  return html`${UNASSIGNED}${own ? option(own, selectedId) : ""}`;
}

// Every option of the month.
export function monthOptions(month, selectedId, categories = offered) {
  return html`${UNASSIGNED}${categoriesOfMonth(month, categories).map((c) => option(c, selectedId))}`;
}
