import {
  alertBanner,
  alertBox,
  card,
  cardWithHeader,
  dividedList,
  statGrid,
  statLabel,
  statValue,
} from "../layouts/application.js";
import { escape, formatCurrency, monthLabel } from "../shared/_helpers.js";
import { linkButton } from "../shared/link_button.js";
import { syncButtons } from "../accounts/sync_buttons.js";
import { accountRow, categoryRow, fundRow, transactionRow } from "./rows.js";

const SMALL_LINK = "text-xs font-bold underline hover:text-yellow-400";

function link(path, text) {
  return `<a href="${escape(path)}" data-navigate="${escape(path)}" class="${SMALL_LINK}">${text}</a>`;
}

function heading(month) {
  return `<h1 class="text-2xl font-black uppercase tracking-wide">${escape(monthLabel(month))}</h1>`;
}

export function dashboardNoBudget(month) {
  return `<div class="mb-6">${heading(month)}</div>
${card(`<div class="p-6 text-center">
  <p class="mb-4 text-sm font-bold">No budget set up for this month yet.</p>
  ${linkButton(`/budgets/${month}`, "Create Budget", { primary: true })}
</div>`)}`;
}

function toAssignTile(toAssign) {
  const zero = toAssign === 0;
  const negative = toAssign < 0;
  const text = negative ? "text-white" : "text-black";
  return {
    bg: zero ? "bg-yellow-400" : negative ? "bg-red-500" : "bg-white",
    html:
      statLabel("To Assign", text) +
      statValue(`${formatCurrency(toAssign)}${zero ? " ✓" : ""}`, text),
  };
}

function summary({ totalIncome, totalSpent, remaining, toAssign }) {
  return statGrid(
    [
      {
        html: `<button type="button" id="income-modal-btn" class="block w-full cursor-pointer text-left">
  ${statLabel("Income ↗")}${statValue(formatCurrency(totalIncome))}</button>`,
      },
      { html: statLabel("Spent") + statValue(formatCurrency(totalSpent)) },
      {
        html:
          statLabel("Remaining") +
          statValue(formatCurrency(remaining), remaining < 0 ? "text-red-600" : "text-black"),
      },
      toAssignTile(toAssign),
    ],
    { responsive: "md", mb: "mb-6" },
  );
}

function overBudgetAlert(categories) {
  if (categories.length === 0) return "";
  const chips = categories
    .map(
      (c) =>
        `<span class="inline-block border-2 border-red-600 px-2 py-1 text-xs font-bold uppercase">${
          c.emoji ? `${escape(c.emoji)} ` : ""
        }${escape(c.name)}</span>`,
    )
    .join("");
  return alertBox(
    `<p class="mb-2 text-sm font-black">⚠ Over budget:</p>
<div id="over-budget-list" class="flex flex-wrap gap-2">${chips}</div>`,
    { color: "red", padding: "p-4" },
  );
}

function categoriesCard(month, categories) {
  const budgetPath = `/budgets/${month}`;
  const body = categories.length
    ? dividedList(categories.map(categoryRow).join(""))
    : `<p class="text-sm text-gray-500">No categories yet. ${link(budgetPath, "Set up your budget →")}</p>`;
  return cardWithHeader("Budget Categories", body, link(budgetPath, "Full Budget →"));
}

function sideCards({ recent, accounts, funds }) {
  const recentBody = recent.length
    ? dividedList(
        recent.map(({ transaction, label }) => transactionRow(transaction, label)).join(""),
      )
    : `<p class="text-sm text-gray-500">No transactions yet.</p>`;
  const cards = [cardWithHeader("Recent Transactions", recentBody, link("/transactions", "All →"))];
  if (accounts.length) {
    cards.push(cardWithHeader("Accounts", dividedList(accounts.map(accountRow).join(""))));
  }
  if (funds.length) {
    const rows = funds.slice(0, 4).map(fundRow).join("");
    cards.push(cardWithHeader("Sinking Funds", dividedList(rows), link("/sinking_funds", "All →")));
  }
  return cards.join("");
}

export function dashboardShow(page) {
  const actions = [
    syncButtons(page.syncable, [["Sync Banks", "sync"]]),
    page.unassignedCount > 0
      ? linkButton("/transactions/unassigned", `${page.unassignedCount} to assign →`, {
          primary: true,
        })
      : "",
  ].join("");
  const banner =
    page.institutions.length === 0
      ? alertBanner(
          "Connect your bank to auto-import transactions",
          "Uses Plaid — supports 10,000+ US banks.",
          linkButton("/accounts", "Connect a Bank", { primary: true }),
        )
      : "";
  return `<div class="mb-6 flex flex-wrap items-center justify-between gap-3">
  ${heading(page.month)}
  <div class="flex flex-wrap items-center gap-2">${actions}</div>
</div>
${summary(page)}
<div class="grid grid-cols-1 gap-x-6 lg:grid-cols-3">
  <div class="lg:col-span-2">${categoriesCard(page.month, page.categories)}${overBudgetAlert(page.overBudget)}</div>
  <div>${sideCards(page)}</div>
</div>
${banner}`;
}
