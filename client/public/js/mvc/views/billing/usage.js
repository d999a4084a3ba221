// The usage table of the billing page: one row per paid call on wide
// screens, one block per call on narrow ones. Every text the proxy sent goes
// in escaped.
import { html } from "slabkit";

export const NO_PAID_CALLS = "No paid calls yet";
const COLUMNS = 7;

// Cents as dollars with four decimals, so fractions of a cent show.
export function usageMoney(cents) {
  const n = Number(cents);
  if (cents === null || cents === undefined || cents === "" || !Number.isFinite(n)) return "—";
  return "$" + (n / 100).toFixed(4);
}

const DATE_FORMAT = { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" };

export function usageDate(invokedAt) {
  if (typeof invokedAt !== "string" || invokedAt === "") return "—";
  const date = new Date(invokedAt);
  return Number.isNaN(date.getTime()) ? "—" : date.toLocaleString(undefined, DATE_FORMAT);
}

function statusBadge(status) {
  const colour = status === "success" ? "text-green-600" : "text-red-600";
  return html`<span class="font-bold ${colour}">${status ?? "—"}</span>`;
}

function provider(entry) {
  return entry.provider == null || entry.provider === "" ? "—" : entry.provider;
}

export function usageRows(logs) {
  if (logs.length === 0) {
    return html`<tr><td colspan="${COLUMNS}" class="px-4 py-3 text-sm text-gray-500">${NO_PAID_CALLS}</td></tr>`;
  }
  return html`${logs.map(
    (entry) => html`<tr>
  <td class="px-4 py-2 font-mono uppercase">${entry.capability}</td>
  <td class="px-4 py-2">${provider(entry)}</td>
  <td class="px-4 py-2 text-right">${usageMoney(entry.raw_cost_cents)}</td>
  <td class="px-4 py-2 text-right">${usageMoney(entry.markup_cents)}</td>
  <td class="px-4 py-2 text-right font-bold">${usageMoney(entry.total_charged_cents)}</td>
  <td class="px-4 py-2">${statusBadge(entry.status)}</td>
  <td class="px-4 py-2 whitespace-nowrap">${usageDate(entry.invoked_at)}</td>
</tr>`,
  )}`;
}

export function usageCards(logs) {
  if (logs.length === 0)
    return html`<p class="px-4 py-3 text-sm text-gray-500">${NO_PAID_CALLS}</p>`;
  return html`${logs.map(
    (entry) => html`<div class="px-4 py-3 text-sm">
  <div class="flex justify-between gap-2"><span class="font-bold uppercase">${entry.capability}</span><span class="font-bold">${usageMoney(entry.total_charged_cents)}</span></div>
  <div class="text-xs text-gray-600">${provider(entry)} · ${usageMoney(entry.raw_cost_cents)} + ${usageMoney(entry.markup_cents)} ${statusBadge(entry.status)}</div>
  <div class="text-xs text-gray-500">${usageDate(entry.invoked_at)}</div>
</div>`,
  )}`;
}
