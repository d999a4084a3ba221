import { card, emptyState, pageHeader } from "slabkit";
import { fundCard } from "./fund_card.js";

const newFundButton = (label) =>
  `<a href="/sinking_funds/new" data-navigate="/sinking_funds/new"
      class="inline-block bg-black text-white font-bold text-sm px-4 py-2 border-2 border-black hover:bg-yellow-400 hover:text-black">${label}</a>`;

export function sinkingFundsIndex(funds) {
  const header = pageHeader("Sinking Funds", newFundButton("+ New Fund"));
  if (funds.length === 0) {
    return `${header}${card(`${emptyState("No sinking funds yet.", "🏦")}
      <div class="text-center pb-6">${newFundButton("Create one")}</div>`)}`;
  }
  return `${header}
<div class="grid grid-cols-1 md:grid-cols-2 lg:grid-cols-3 gap-4">
  ${funds.map(fundCard).join("")}
</div>`;
}
