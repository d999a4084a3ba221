import { html, markup } from "slabkit";
import { card, cardWithHeader, dividedList, pageHeader } from "../layouts/application.js";
import { formatCurrency, formInput, monthLabel, progressBar } from "../shared/_helpers.js";

const monthPicker = (month) =>
  formInput(html`id="report-month-picker" type="month" value="${month}"`, "font-mono");

const chartBody = (inner) => html`<div class="relative" style="height:320px">${inner}</div>`;

function netWorthCard({ assets, liabilities, netWorth }) {
  const worthColour = netWorth >= 0 ? "text-yellow-400" : "text-red-300";
  const rows = html`
<div class="flex items-center justify-between gap-3 py-3">
  <span class="text-sm font-bold">Total Assets (Checking/Savings)</span>
  <span id="report-assets" class="font-black text-green-600">${formatCurrency(assets)}</span>
</div>
<div class="flex items-center justify-between gap-3 py-3">
  <span class="text-sm font-bold">Total Liabilities (Credit Cards)</span>
  <span id="report-liabilities" class="font-black text-red-600">${formatCurrency(liabilities)}</span>
</div>
<div class="flex items-center justify-between gap-3 bg-black px-3 py-3 text-white">
  <span class="text-sm font-black uppercase">Net Worth</span>
  <span id="report-net-worth" class="font-black ${worthColour}">${formatCurrency(netWorth)}</span>
</div>`;
  return markup(cardWithHeader("Net Worth Snapshot", dividedList(rows)));
}

function merchantsCard(merchants) {
  const largest = merchants.length ? merchants[0].total : 0;
  const rows = merchants.map((m, i) => {
    const pct = largest > 0 ? ((m.total / largest) * 100).toFixed(1) : "0.0";
    return html`
<div class="py-3" data-merchant-row>
  <div class="flex items-center justify-between gap-2 mb-1">
    <span class="text-sm font-bold uppercase"><span class="mr-1 text-gray-400">${i + 1}</span> ${m.name}</span>
    <span class="text-sm font-black">${formatCurrency(m.total)}</span>
  </div>
  ${markup(progressBar(pct))}
</div>`;
  });
  const body = merchants.length
    ? dividedList(html`${rows}`)
    : html`<p class="text-sm text-gray-500">No merchant data yet.</p>`;
  return markup(cardWithHeader("Top Merchants (Last 30 Days)", body));
}

export function reportsIndex(report) {
  const label = monthLabel(report.month);
  const spending = report.byCategory.length
    ? html`<canvas id="spending-chart"></canvas>`
    : html`<p class="text-sm text-gray-500">No spending data for ${label}.</p>`;
  return html`${markup(pageHeader("Reports", monthPicker(report.month)))}
<div class="grid grid-cols-1 gap-x-6 lg:grid-cols-2">
  ${markup(cardWithHeader(`Spending by Category — ${label}`, chartBody(spending)))}
  ${markup(cardWithHeader("Monthly Spending (Last 6 Months)", chartBody(html`<canvas id="trend-chart"></canvas>`)))}
</div>
<div class="grid grid-cols-1 gap-x-6 lg:grid-cols-2">
  ${netWorthCard(report)}
  ${merchantsCard(report.merchants)}
</div>`;
}

// A month parameter that is present but empty or not of the form YYYY-MM.
export function reportsBadMonth(month) {
  const message = month
    ? `"${month}" is not a month. Pick a month to see its report.`
    : "No month chosen. Pick a month to see its report.";
  const error = html`<p id="report-month-error" class="p-4 text-sm font-bold text-red-600">${message}</p>`;
  return html`${markup(pageHeader("Reports", monthPicker("")))}
${markup(card(error))}`;
}
