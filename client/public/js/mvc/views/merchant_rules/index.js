import { html, markup } from "slabkit";
import { pageHeader, card, dividedList, dataRow, emptyState } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";

const SMALL_BUTTON =
  "border-2 border-black bg-white px-2 py-0.5 text-xs font-bold hover:bg-yellow-400";
const DELETE_BUTTON =
  "border-2 border-red-600 bg-white px-2 py-0.5 text-xs font-bold text-red-600 hover:bg-red-600 hover:text-white";

function ruleRow(rule) {
  const left = html`<div class="font-bold">${rule.pattern}</div>
    <div class="text-xs text-gray-500">→ ${rule.category_name}</div>`;
  const edit = `/merchant_rules/${Number(rule.id)}/edit`;
  const right = html`<div class="flex gap-2">
    <a href="${edit}" data-navigate="${edit}" class="${SMALL_BUTTON}">Edit</a>
    <button type="button" class="${DELETE_BUTTON}" data-delete-rule="${Number(rule.id)}"
      data-pattern="${rule.pattern}">Delete</button></div>`;
  return html`<div id="merchant_rule_${Number(rule.id)}">${markup(dataRow(left, right))}</div>`;
}

// Every rule with its category; rules are tried in the order they were made.
export function index({ rules }) {
  const actions = html`<div class="flex gap-2">${linkButton("/transactions/unassigned", "Unassigned")}${linkButton(
    "/merchant_rules/new",
    "+ New Rule",
    { primary: true },
  )}</div>`;
  const body = rules.length
    ? card(dividedList(html`${rules.map(ruleRow)}`))
    : card(emptyState("No merchant rules yet"));
  return html`${markup(pageHeader("Merchant Rules", actions))}<p class="mb-4 text-sm text-gray-600">A rule gives a transaction whose name contains its text the category of that name in the transaction's month. The oldest matching rule wins.</p>${markup(body)}`;
}
