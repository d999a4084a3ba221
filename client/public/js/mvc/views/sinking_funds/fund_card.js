import { escape, formatCurrency, progressBar } from "slabkit";
import { SinkingFund } from "../../models/sinking_fund.js";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

// "Mar 2025" for 2025-03-15; the date is read as local midnight of that day.
export function targetLabel(targetDate) {
  const [y, m, d] = String(targetDate).split("-").map(Number);
  const date = new Date(y, (m || 1) - 1, d || 1);
  if (Number.isNaN(date.getTime())) return "";
  return `${MONTHS[date.getMonth()]} ${date.getFullYear()}`;
}

export function fundCard(fund) {
  const percent = SinkingFund.percent(fund);
  const funded = SinkingFund.isFunded(fund);
  const icon = fund.emoji ? `${escape(fund.emoji)} ` : "";
  const target = fund.target_date
    ? `<p class="text-xs font-bold text-gray-500 mt-1">Target: ${escape(targetLabel(fund.target_date))}</p>`
    : "";
  const notes = fund.notes ? `<p class="text-xs text-gray-600 mt-3">${escape(fund.notes)}</p>` : "";
  return `
<div id="sinking_fund_${fund.id}" class="border-2 border-black bg-white flex flex-col">
  <div class="flex items-start justify-between gap-2 px-4 py-3 border-b-2 border-black">
    <div>
      <h3 class="font-black uppercase tracking-wide">${icon}${escape(fund.name)}</h3>
      ${target}
    </div>
    <div class="flex items-center gap-2">
      <a href="/sinking_funds/${fund.id}/edit" data-navigate="/sinking_funds/${fund.id}/edit"
         class="text-gray-400 hover:text-black font-bold" title="Edit">✎</a>
      <button type="button" class="fund-delete-btn text-gray-400 hover:text-red-600 font-bold"
              data-fund-id="${fund.id}" data-fund-name="${escape(fund.name)}" title="Delete">✕</button>
    </div>
  </div>
  <div class="px-4 py-4 flex-1">
    <div class="flex items-baseline justify-between mb-2">
      <span class="text-2xl font-black">${formatCurrency(Number(fund.current_amount) || 0)}</span>
      <span class="text-sm font-bold text-gray-500">/ ${formatCurrency(Number(fund.goal_amount) || 0)}</span>
    </div>
    ${progressBar(percent.toFixed(1), funded ? "bg-yellow-400" : "bg-black", { height: "h-3" })}
    <p class="text-xs font-bold mt-2">${Math.round(percent)}% funded</p>
    ${notes}
  </div>
  <div class="flex items-center gap-2 px-4 py-3 border-t-2 border-black">
    <form class="fund-deposit-form flex items-center gap-2 flex-1" data-fund-id="${fund.id}">
      <input type="number" name="amount" placeholder="0.00" step="0.01" min="0.01"
             class="w-full border-2 border-black px-2 py-1 font-mono text-sm">
      <button type="submit" class="bg-black text-white font-bold text-sm px-3 py-1 whitespace-nowrap">+ Add</button>
    </form>
    <button type="button" class="fund-withdraw-btn border-2 border-black font-bold text-sm px-3 py-1 whitespace-nowrap"
            data-fund-id="${fund.id}">− Use</button>
  </div>
</div>`;
}
