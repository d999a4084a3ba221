import { html } from "slabkit";
import { formatCurrency } from "./_helpers.js";

// A transaction's amount as shown: the stored one negated, so money in is
// positive, signed and green, and money out red. `classes` come before the
// colour on the span.
export function displayAmount(amount, classes = "font-bold") {
  // An amount of 0 negates to -0, which would read "+-$0.00".
  const shown = -(Number(amount) || 0) || 0;
  return shown >= 0
    ? html`<span class="${classes} text-green-600">+${formatCurrency(shown)}</span>`
    : html`<span class="${classes} text-red-600">${formatCurrency(shown)}</span>`;
}
