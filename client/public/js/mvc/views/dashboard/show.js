import { html, markup } from "slabkit";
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
import { formatCurrency, monthLabel } from "../shared/_helpers.js";
import { linkButton } from "../shared/link_button.js";
import { syncButtons } from "../accounts/sync_buttons.js";
import { accountRow, categoryRow, fundRow, transactionRow } from "./rows.js";

const SMALL_LINK = "text-xs font-bold underline hover:text-yellow-400";

function link(path, text) {
  return html`<a href="${path}" data-navigate="${path}" class="${SMALL_LINK}">${text}</a>`;
}

function heading(month) {
  return html`<h1 class="text-2xl font-black uppercase tracking-wide">${monthLabel(month)}</h1>`;
}

export function dashboardNoBudget(month) {
  const body = html`<div class="p-6 text-center">
  <p class="mb-4 text-sm font-bold">No budget set up for this month yet.</p>
  ${linkButton(`/budgets/${month}`, "Create Budget", { primary: true })}
</div>`;
  return html`<div class="mb-6">${heading(month)}</div>
${markup(card(body))}`;
}

function toAssignTile(toAssign) {
  const zero = toAssign === 0;
  const negative = toAssign < 0;
  const text = negative ? "text-white" : "text-black";
  return {
    bg: zero ? "bg-yellow-400" : negative ? "bg-red-500" : "bg-white",
    html: html`${markup(statLabel("To Assign", text))}${markup(
      statValue(`${formatCurrency(toAssign)}${zero ? " ✓" : ""}`, text),
    )}`,
  };
}

function summary({ totalIncome, totalSpent, remaining, toAssign }) {
  const tile = (label, value, cls) =>
    html`${markup(statLabel(label))}${markup(statValue(formatCurrency(value), cls))}`;
  return markup(
    statGrid(
      [
        {
          html: html`<button type="button" id="income-modal-btn" class="block w-full cursor-pointer text-left">
  ${tile("Income ↗", totalIncome)}</button>`,
        },
        { html: tile("Spent", totalSpent) },
        { html: tile("Remaining", remaining, remaining < 0 ? "text-red-600" : "text-black") },
        toAssignTile(toAssign),
      ],
      { responsive: "md", mb: "mb-6" },
    ),
  );
}

function overBudgetAlert(categories) {
  if (categories.length === 0) return "";
  const chips = categories.map(
    (c) =>
      html`<span class="inline-block border-2 border-red-600 px-2 py-1 text-xs font-bold uppercase">${
        c.emoji ? `${c.emoji} ` : ""
      }${c.name}</span>`,
  );
  const body = html`<p class="mb-2 text-sm font-black">⚠ Over budget:</p>
<div id="over-budget-list" class="flex flex-wrap gap-2">${chips}</div>`;
  return markup(alertBox(body, { color: "red", padding: "p-4" }));
}

function categoriesCard(month, categories) {
  const budgetPath = `/budgets/${month}`;
  const body = categories.length
    ? dividedList(html`${categories.map(categoryRow)}`)
    : html`<p class="text-sm text-gray-500">No categories yet. ${link(budgetPath, "Set up your budget →")}</p>`;
  return markup(cardWithHeader("Budget Categories", body, link(budgetPath, "Full Budget →")));
}

function sideCards({ recent, accounts, funds }) {
  const recentBody = recent.length
    ? dividedList(
        html`${recent.map(({ transaction, label }) => transactionRow(transaction, label))}`,
      )
    : html`<p class="text-sm text-gray-500">No transactions yet.</p>`;
  const cards = [cardWithHeader("Recent Transactions", recentBody, link("/transactions", "All →"))];
  if (accounts.length) {
    cards.push(cardWithHeader("Accounts", dividedList(html`${accounts.map(accountRow)}`)));
  }
  if (funds.length) {
    const rows = html`${funds.slice(0, 4).map(fundRow)}`;
    cards.push(cardWithHeader("Sinking Funds", dividedList(rows), link("/sinking_funds", "All →")));
  }
  return markup(cards.join(""));
}

export function dashboardShow(page) {
  const actions = [
    syncButtons(page.syncable, [["Sync Banks", "sync"]]),
    page.unassignedCount > 0
      ? linkButton("/transactions/unassigned", `${page.unassignedCount} to assign →`, {
          primary: true,
        })
      : "",
  ];
  const banner =
    page.institutions.length === 0
      ? markup(
          alertBanner(
            "Connect your bank to auto-import transactions",
            "Uses Plaid — supports 10,000+ US banks.",
            linkButton("/accounts", "Connect a Bank", { primary: true }),
          ),
        )
      : "";
  return html`<div class="mb-6 flex flex-wrap items-center justify-between gap-3">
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
