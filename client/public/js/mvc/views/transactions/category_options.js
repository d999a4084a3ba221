import { html } from "slabkit";

// The category selectors of transaction cards. A card offers the categories
// of its transaction's month. A list page holds hundreds of options per
// screen of cards, and laying them out was most of the cost of drawing the
// list; so a selector starts with "— Unassigned —" and its own category, and
// gets the rest of its month when it is first used (see the
// "transaction-assign" behaviour). A long history has tens of thousands of
// categories, so the page reads only the months of the rows it draws, before
// drawing them, and registers them here by month.

const UNASSIGNED = html`<option value="">— Unassigned —</option>`;

let offered = new Map();

// Starts the category list of a newly drawn page.
export function startOffering() {
  offered = new Map();
}

// The months of `rows` (the first seven characters of their dates) whose
// categories the page does not hold yet.
export function monthsToOffer(rows) {
  const months = new Set(rows.map((t) => String(t.date ?? "").slice(0, 7)));
  return [...months].filter((month) => month && !offered.has(month));
}

// Registers the categories read for `months`: each month keeps those whose
// budget month begins with it, in their order.
export function offerCategories(categories, months) {
  for (const month of months) {
    offered.set(
      month,
      categories.filter((c) => String(c.budget_month ?? "").startsWith(month)),
    );
  }
}

// The categories of a month the page registered.
export function categoriesOfMonth(month) {
  return offered.get(month) ?? [];
}

function option(c, selectedId) {
  const selected = Number(c.id) === Number(selectedId) ? " selected" : "";
  return html`<option value="${Number(c.id)}"${selected}>${c.name}</option>`;
}

// What a selector shows before it is used.
export function initialOptions(month, selectedId) {
  const own = categoriesOfMonth(month).find((c) => Number(c.id) === Number(selectedId));
  return html`${UNASSIGNED}${own ? option(own, selectedId) : ""}`;
}

// Every option of the month.
export function monthOptions(month, selectedId) {
  return html`${UNASSIGNED}${categoriesOfMonth(month).map((c) => option(c, selectedId))}`;
}
