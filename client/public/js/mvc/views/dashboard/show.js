import {
  alertBanner,
  alertBox,
  card,
  cardWithHeader,
  dividedList,
  escape,
  formatCurrency,
  monthLabel,
  statGrid,
  statLabel,
  statValue,
} from "slabkit";
import { accountRow, categoryRow, fundRow, transactionRow } from "./rows.js";

const primary =
  "inline-block bg-black text-white font-bold text-sm px-4 py-2 border-2 border-black hover:bg-yellow-400 hover:text-black";
const secondary =
  "inline-block bg-white text-black font-bold text-sm px-4 py-2 border-2 border-black hover:bg-gray-100";
const link = (path, text, cls = "text-xs font-bold underline hover:text-yellow-600") =>
  `<a href="${path}" data-navigate="${path}" class="${cls}">${text}</a>`;
const heading = (month) =>
  `<h1 class="text-2xl font-black uppercase tracking-wide">${escape(monthLabel(month))}</h1>`;

export function dashboardNoBudget(month) {
  return `<div class="mb-6">${heading(month)}</div>
${card(`<div class="p-6 text-center space-y-4">
  <p class="text-sm font-bold">No budget set up for this month yet.</p>
  ${link(`/budgets/${month}`, "Create Budget", primary)}
</div>`)}`;
}

function syncButton(connections) {
  if (connections.length === 0) return "";
  const items = connections.map((c) => ({
    proxy_external_id: c.proxy_external_id,
    cursor: c.cursor,
  }));
  return `<div data-controller="plaid-sync" data-plaid-sync-items-value="${escape(JSON.stringify(items))}">
  <button type="button" class="${secondary}" data-action="click->plaid-sync#sync">Sync Banks</button>
</div>`;
}

function assignButton(count) {
  if (count <= 0) return "";
  return link("/transactions/unassigned", `${count} to assign →`, primary);
}

function summary({ totalIncome, totalSpent, remaining, toAssign }) {
  const zero = toAssign === 0;
  const negative = toAssign < 0;
  const toAssignText = negative ? "text-white" : "text-black";
  return statGrid(
    [
      {
        html: `<button type="button" id="income-modal-btn" class="w-full text-left">
  ${statLabel("Income ↗")}${statValue(formatCurrency(totalIncome))}</button>`,
      },
      { html: `${statLabel("Spent")}${statValue(formatCurrency(totalSpent))}` },
      {
        html: `${statLabel("Remaining")}${statValue(
          formatCurrency(remaining),
          remaining < 0 ? "text-red-600" : "text-black",
        )}`,
      },
      {
        html: `${statLabel("To Assign", toAssignText)}${statValue(
          `${formatCurrency(toAssign)}${zero ? " ✓" : ""}`,
          toAssignText,
        )}`,
        bg: zero ? "bg-yellow-400" : negative ? "bg-red-500" : "bg-white",
      },
    ],
    { responsive: "md", mb: "mb-6" },
  );
}

function categoriesCard(month, categories, overBudget) {
  const body = categories.length
    ? dividedList(categories.map(categoryRow).join(""))
    : `<p class="px-4 py-6 text-sm text-gray-500">No categories yet. ${link(`/budgets/${month}`, "Set up your budget →")}</p>`;
  const card = cardWithHeader(
    "Budget Categories",
    body,
    link(`/budgets/${month}`, "Full Budget →"),
  );
  if (overBudget.length === 0) return card;
  const chips = overBudget
    .map(
      (c) =>
        `<span class="inline-block border-2 border-red-600 text-red-700 text-xs font-bold px-2 py-1">${
          c.emoji ? `${escape(c.emoji)} ` : ""
        }${escape(c.name)}</span>`,
    )
    .join("");
  const alert = alertBox(
    `<p class="font-black text-sm mb-2">⚠ Over budget:</p><div id="over-budget-list" class="flex flex-wrap gap-2">${chips}</div>`,
    { color: "red", padding: "p-4" },
  );
  return `${card}<div class="mt-6">${alert}</div>`;
}

function sideCards({ recent, accounts, funds }) {
  const recentBody = recent.length
    ? dividedList(
        recent.map(({ transaction, label }) => transactionRow(transaction, label)).join(""),
      )
    : `<p class="px-4 py-6 text-sm text-gray-500">No transactions yet.</p>`;
  const parts = [cardWithHeader("Recent Transactions", recentBody, link("/transactions", "All →"))];
  if (accounts.length) {
    parts.push(cardWithHeader("Accounts", dividedList(accounts.map(accountRow).join(""))));
  }
  if (funds.length) {
    parts.push(
      cardWithHeader(
        "Sinking Funds",
        dividedList(funds.slice(0, 4).map(fundRow).join("")),
        link("/sinking_funds", "All →"),
      ),
    );
  }
  return parts.join("");
}

export function dashboardShow(page) {
  const banner =
    page.institutions.length === 0
      ? `<div class="mt-6">${alertBanner(
          "Connect your bank to auto-import transactions",
          "Uses Plaid — supports 10,000+ US banks.",
          link("/accounts", "Connect a Bank", primary),
        )}</div>`
      : "";
  return `
<div class="flex flex-wrap items-center justify-between gap-3 mb-6">
  ${heading(page.month)}
  <div class="flex items-center gap-2">${syncButton(page.syncable)}${assignButton(page.unassignedCount)}</div>
</div>
${summary(page)}
<div class="grid grid-cols-1 lg:grid-cols-3 gap-6">
  <div class="lg:col-span-2">${categoriesCard(page.month, page.categories, page.overBudget)}</div>
  <div class="space-y-6">${sideCards(page)}</div>
</div>
${banner}`;
}
