import { html, markup } from "slabkit";
import {
  pageHeader,
  statGrid,
  statLabel,
  statValue,
  monthNav,
  card,
  dividedList,
  inlineEmptyState,
  iconBtn,
} from "../layouts/application.js";
import { formatCurrency, monthLabel, progressBar } from "../shared/_helpers.js";
import { linkButton } from "../shared/link_button.js";
import { cents } from "../../money.js";

const SMALL_LINK = "text-xs font-bold text-gray-500 hover:text-black underline";

function link(path, text, cls) {
  return html`<a href="${path}" data-navigate="${path}" class="${cls}">${text}</a>`;
}

function toAssignTile(toAssign) {
  const zero = toAssign === 0;
  const negative = toAssign < 0;
  const bg = zero ? "bg-yellow-400" : negative ? "bg-red-500" : "bg-white";
  const text = negative ? "text-white" : "text-black";
  return {
    bg,
    html: html`${markup(statLabel("To Assign", text))}${markup(
      statValue(`${formatCurrency(toAssign)}${zero ? " ✓" : ""}`, text),
    )}`,
  };
}

function summary({ totalIncome, toAssign, totalAssigned }) {
  return markup(
    statGrid(
      [
        {
          html: html`<button type="button" id="income-modal-btn" class="block w-full text-left cursor-pointer">
          ${markup(statLabel("Income ↗"))}${markup(statValue(formatCurrency(totalIncome)))}</button>`,
        },
        toAssignTile(toAssign),
        {
          html: html`${markup(statLabel("Assigned"))}${markup(statValue(formatCurrency(totalAssigned)))}`,
        },
      ],
      { responsive: "sm", mb: "mb-6" },
    ),
  );
}

function categoryRow(c) {
  const planned = c.planned_amount ?? 0;
  const spent = cents(c.spent);
  // To the cent: a line spent exactly to its plan is not over.
  const left = cents(planned - spent);
  const over = left < 0;
  const bar =
    planned > 0
      ? html`<div class="mt-1">${markup(
          progressBar(
            Math.round(Math.min(100, (spent / planned) * 100) * 10) / 10,
            over ? "bg-red-600" : "bg-black",
            { height: "h-1.5" },
          ),
        )}</div>`
      : "";
  const editPath = `/budget_categories/${c.id}/edit`;
  const remove = iconBtn("✕", 'data-action="click->budget-category#destroy" title="Delete"', {
    hoverColor: "hover:text-red-600",
  });
  return html`<div id="budget_category_${c.id}" data-controller="budget-category"
      data-budget-category-id-value="${c.id}">
    <div class="group flex items-center gap-2 px-4 py-2">
      <div class="flex-1 min-w-0 cursor-pointer" data-action="click->budget-category#toggleTransactions">
        <div class="flex items-center gap-2">
          <span class="inline-block text-xs transition-transform" data-budget-category-target="chevron">▶</span>
          ${c.emoji ? html`<span>${c.emoji}</span>` : ""}
          <span class="font-bold uppercase truncate" data-budget-category-target="name">${c.name}</span>
        </div>
        ${bar}
      </div>
      <div class="hidden md:block w-28 text-right">
        <span class="cursor-pointer hover:underline" data-budget-category-target="planned"
          data-action="click->budget-category#startEdit">${formatCurrency(planned)}</span>
        <input type="number" step="0.01" min="0" value="${planned}"
          class="hidden w-24 border-2 border-black px-1 text-right"
          data-budget-category-target="input"
          data-action="blur->budget-category#saveEdit keydown->budget-category#saveEdit keydown.esc->budget-category#cancelEdit">
      </div>
      <div class="hidden md:block w-28 text-right text-gray-500">${formatCurrency(spent)}</div>
      <div class="w-28 text-right font-bold ${over ? "text-red-600" : "text-black"}">${formatCurrency(left)}</div>
      <div class="hidden md:flex w-12 justify-end gap-1 invisible group-hover:visible">
        ${link(editPath, "✎", "text-gray-500 hover:text-black")}
        ${markup(remove)}
      </div>
    </div>
    <div class="hidden px-4" data-budget-category-target="drawer"></div>
  </div>`;
}

function groupCard(group, categories, budgetId) {
  const mine = categories.filter((c) => Number(c.category_group_id) === Number(group.id));
  const newPath = `/budget_categories/new?budget_id=${budgetId}&category_group_id=${group.id}`;
  const header = html`<div class="flex items-center gap-3 border-b-2 border-black px-4 py-2">
    <h2 class="flex-1 font-black uppercase tracking-wide">${group.name}</h2>
    ${link(`/category_groups/${group.id}/edit`, "edit", SMALL_LINK)}
    ${link(newPath, "+ Category", SMALL_LINK)}
    <span class="hidden md:block w-28 text-right text-xs font-bold text-gray-500">Planned</span>
    <span class="hidden md:block w-28 text-right text-xs font-bold text-gray-500">Spent</span>
    <span class="w-28 text-right text-xs font-bold text-gray-500">Left</span>
    <span class="hidden md:block w-12"></span>
  </div>`;
  const body = mine.length
    ? dividedList(html`${mine.map(categoryRow)}`)
    : inlineEmptyState("No categories yet.");
  return html`<div id="group_${group.id}" class="mb-6">${markup(card(html`${header}${markup(body)}`))}</div>`;
}

// The budget page of one month.
export function show({
  month,
  budget,
  groups,
  categories,
  totals,
  previousMonth,
  nextMonth,
  monthOptions,
}) {
  const actions = html`${markup(
    monthNav(`/budgets/${previousMonth}`, monthOptions, `/budgets/${nextMonth}`),
  )}${
    categories.length === 0
      ? linkButton(
          `/budget_categories/copy_from?month=${month}&from_month=${previousMonth}`,
          `Copy from ${monthLabel(previousMonth)}`,
        )
      : ""
  }${linkButton("/category_groups/new", "+ New Group")}${linkButton("/merchant_rules", "Merchant Rules")}`;
  return html`${markup(pageHeader("Budget", actions))}${summary(totals)}${groups.map((g) =>
    groupCard(g, categories, budget.id),
  )}`;
}

// What a path that names no month shows.
export function notAMonth(text, suggestion) {
  const body = html`<p class="font-bold">“${text}” is not a month.</p>
      <p class="mt-2 text-sm text-gray-600">Budget pages are addressed by month as YYYY-MM, for example 2024-05.</p>
      <p class="mt-4">${linkButton(`/budgets/${suggestion}`, `Open ${monthLabel(suggestion)}`)}</p>`;
  return html`${markup(pageHeader("Budget"))}${markup(card(body))}`;
}
