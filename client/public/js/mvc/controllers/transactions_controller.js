import { ApplicationController } from "./application_controller.js";
import { Transaction } from "../models/transaction.js";
import { BudgetCategory } from "../models/budget_category.js";
import { Account } from "../models/account.js";
import { PlaidItem } from "../models/plaid_item.js";
import { Paginator } from "../paginator.js";
import { startEndlessScroll } from "../endless_scroll.js";
import { formValues, readAmount, optionalText, optionalId } from "../form_values.js";
import { index, unassigned } from "../views/transactions/list.js";
import { newTransaction } from "../views/transactions/new.js";
import { transactionCard } from "../views/transactions/transaction_card.js";
import {
  monthsToOffer,
  offerCategories,
  startOffering,
} from "../views/transactions/category_options.js";
import { onSave } from "../form_save.js";
import { offerEveryCategory } from "../every_category_choice.js";
import { reportFailure } from "../../failure_report.js";
import { applyRulesModal } from "../views/transactions/apply_rules_modal.js";
import { MerchantRule } from "../models/merchant_rule.js";

const PER_PAGE = 30;
const FILTERS = ["month", "account_id", "q", "unassigned"];

// Reads the categories of the rows' months that the page does not hold yet.
async function offerMonthsOf(rows) {
  const months = monthsToOffer(rows);
  if (months.length > 0) offerCategories(await BudgetCategory.choicesForMonths(months), months);
  return rows;
}

// A list's pager: each page comes with its months' categories, read while
// the first page's count still runs.
function transactionPager(query) {
  startOffering();
  return new Paginator({ ...query, perPage: PER_PAGE, prepare: offerMonthsOf });
}

// The transaction list, the unassigned list and hand entry.
export class TransactionsController extends ApplicationController {
  async index(params = {}) {
    const filters = Object.fromEntries(FILTERS.map((k) => [k, params[k] ?? ""]));
    const textIndex = filters.q !== "" && (await Transaction.textIndexBuilt());
    const pager = transactionPager(Transaction.listQuery(filters, { textIndex }));
    // The list first: its queries are the longest, and the host answers
    // queries in the order they come.
    const [rows, accounts, syncable, unassignedCount] = await Promise.all([
      pager.next(),
      Account.all(),
      PlaidItem.syncable(),
      Transaction.unassignedCount(),
    ]);
    this.render(index({ filters, rows, accounts, syncable, unassignedCount, pager }));
    startEndlessScroll({ pager, renderRow: transactionCard });
    // Rows changed since the last fold are among a search's candidates anyway;
    // folding them once the page is drawn keeps that list short for the next.
    if (textIndex) {
      Transaction.foldTextIndex().catch((error) =>
        console.warn("[transactions] text index not brought up to date:", error?.message ?? error),
      );
    }

    const form = document.getElementById("tx-filter-form");
    form?.addEventListener("submit", (event) => {
      event.preventDefault();
      const query = new URLSearchParams();
      for (const [name, value] of new FormData(form)) if (value !== "") query.append(name, value);
      const text = query.toString();
      this.navigate(text ? `/transactions?${text}` : "/transactions");
    });
  }

  async unassigned() {
    const pager = transactionPager(Transaction.unassignedQuery());
    const rows = await pager.next();
    this.render(unassigned({ rows, pager }));
    startEndlessScroll({ pager, renderRow: transactionCard });
    document.getElementById("apply-rules")?.addEventListener("click", () => this.#offerRules());
  }

  // Shows how many rows each merchant rule would assign; assigns on confirm.
  async #offerRules() {
    const button = document.getElementById("apply-rules");
    if (button?.disabled) return;
    if (button) button.disabled = true;
    let plan;
    try {
      plan = await MerchantRule.planForUnassigned();
    } finally {
      if (button) button.disabled = false;
    }
    const total = plan.assignments.length;
    this.renderModal(applyRulesModal({ perRule: plan.perRule, total }));
    document.getElementById("apply-rules-confirm")?.addEventListener("click", async (event) => {
      event.currentTarget.disabled = true;
      await MerchantRule.apply(plan);
      document.getElementById("modal")?.replaceChildren();
      this.navigate("/transactions/unassigned");
    });
  }

  async new() {
    const today = new Date().toISOString().slice(0, 10);
    const month = today.slice(0, 7);
    const [accounts, categories] = await Promise.all([
      Account.all(),
      BudgetCategory.choicesForMonths([month]),
    ]);
    this.render(newTransaction({ accounts, categories, today }));

    const form = document.getElementById("new-transaction-form");
    const select = form.querySelector('select[name="budget_category_id"]');
    offerEveryCategory(select).catch(reportFailure);
    onSave(form, async () => {
      const values = formValues(form);
      const income = values.transaction_type === "income";
      const magnitude = Math.abs(readAmount(values.amount));
      const accountId = optionalId(values.account_id) ?? (await Account.findOrCreateCash()).id;
      await Transaction.create({
        name: values.name ?? "",
        amount: income ? -magnitude || 0 : magnitude,
        date: values.date,
        is_income: income ? 1 : 0,
        account_id: accountId,
        budget_category_id: income ? null : optionalId(values.budget_category_id),
        notes: optionalText(values.notes),
        pending: 0,
        untracked: 0,
      });
      this.navigate("/transactions");
    });
  }

  show() {
    this.navigate("/transactions");
  }
}
