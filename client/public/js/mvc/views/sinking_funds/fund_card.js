import { html, markup } from "slabkit";
import { iconBtn } from "../layouts/application.js";
import { formatCurrency, progressBar } from "../shared/_helpers.js";
import { BUTTON_PRIMARY, BUTTON_SECONDARY } from "../shared/link_button.js";
import { SinkingFund } from "../../models/sinking_fund.js";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

// "Mar 2025" for 2025-03-15; the date is read as local midnight of that day.
export function targetLabel(targetDate) {
  const [y, m, d] = String(targetDate).split("-").map(Number);
  const date = new Date(y, (m || 1) - 1, d || 1);
  if (Number.isNaN(date.getTime())) return String(targetDate);
  return `${MONTHS[date.getMonth()]} ${date.getFullYear()}`;
}

export function fundCard(fund) {
  const percent = SinkingFund.percent(fund);
  const funded = SinkingFund.isFunded(fund);
  const icon = fund.emoji ? `${fund.emoji} ` : "";
  const target = fund.target_date
    ? html`<p class="mt-1 text-xs font-bold text-gray-500">Target: ${targetLabel(fund.target_date)}</p>`
    : "";
  const notes = fund.notes ? html`<p class="mt-3 text-xs text-gray-600">${fund.notes}</p>` : "";
  const editPath = `/sinking_funds/${fund.id}/edit`;
  const remove = iconBtn(
    "✕",
    html`data-fund-delete data-fund-id="${fund.id}" data-fund-name="${fund.name}" title="Delete"`,
    { hoverColor: "hover:text-red-600" },
  );
  const bar = progressBar(percent.toFixed(1), funded ? "bg-yellow-400" : "bg-black", {
    height: "h-3",
  });
  return html`<div id="sinking_fund_${fund.id}" class="flex flex-col bg-white border-2 border-black">
  <div class="flex items-start justify-between gap-2 border-b-2 border-black px-4 py-3">
    <div class="min-w-0">
      <h3 class="font-black uppercase tracking-wide">${icon}${fund.name}</h3>
      ${target}
    </div>
    <div class="flex shrink-0 items-center gap-1">
      <a href="${editPath}" data-navigate="${editPath}" class="px-1 font-bold text-gray-400 hover:text-black" title="Edit">✎</a>
      ${markup(remove)}
    </div>
  </div>
  <div class="flex-1 px-4 py-4">
    <div class="mb-2 flex items-baseline justify-between gap-2">
      <span class="text-2xl font-black">${formatCurrency(fund.current_amount)}</span>
      <span class="text-sm font-bold text-gray-500">/ ${formatCurrency(fund.goal_amount)}</span>
    </div>
    ${markup(bar)}
    <p class="mt-2 text-xs font-bold">${Math.round(percent)}% funded</p>
    ${notes}
  </div>
  <div class="flex items-center gap-2 border-t-2 border-black px-4 py-3">
    <form data-fund-deposit data-fund-id="${fund.id}" class="flex flex-1 items-center gap-2">
      <input type="number" name="amount" placeholder="0.00" step="0.01" min="0.01"
        class="w-full min-w-0 border-2 border-black px-2 py-1 font-mono text-sm">
      <button type="submit" class="${BUTTON_PRIMARY} whitespace-nowrap">+ Add</button>
    </form>
    <button type="button" data-fund-withdraw data-fund-id="${fund.id}"
      class="${BUTTON_SECONDARY} whitespace-nowrap">− Use</button>
  </div>
</div>`;
}
