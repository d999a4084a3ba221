import { ApplicationController } from "./application_controller.js";
import { Account } from "../models/account.js";
import { PlaidItem } from "../models/plaid_item.js";
import { Transaction } from "../models/transaction.js";
import { index } from "../views/accounts/index.js";
import { confirmDialog } from "../../confirm_dialog.js";

const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;

// Linked institutions with their accounts; disconnecting one deletes it
// locally with its accounts and their transactions.
export class AccountsController extends ApplicationController {
  async index() {
    const [items, accounts] = await Promise.all([PlaidItem.all(), Account.all()]);
    const accountsByItem = new Map();
    for (const a of accounts) {
      if (!accountsByItem.has(a.plaid_item_id)) accountsByItem.set(a.plaid_item_id, []);
      accountsByItem.get(a.plaid_item_id).push(a);
    }
    const syncable = items.filter((item) => item.proxy_external_id);
    this.render(index({ items, accountsByItem, syncable }));

    for (const button of this.mainContent.querySelectorAll("[data-disconnect]")) {
      button.addEventListener("click", () =>
        this.#disconnect(
          Number(button.dataset.plaidItemId),
          button.dataset.institutionName ?? "",
          accountsByItem.get(Number(button.dataset.plaidItemId)) ?? [],
        ),
      );
    }
  }

  show() {
    this.navigate("/accounts");
  }

  async #disconnect(itemId, institutionName, accounts) {
    const counts = await Promise.all(accounts.map((a) => Transaction.countForAccount(a.id)));
    const transactions = counts.reduce((sum, n) => sum + n, 0);
    const message =
      `Disconnect ${institutionName}?\n\n` +
      `This will permanently delete ${plural(accounts.length, "account")} and ${plural(transactions, "transaction")}.\n\n` +
      "This cannot be undone.";
    if (!(await confirmDialog(message))) return;
    for (const a of accounts) {
      await Transaction.destroyAllForAccount(a.id);
      await Account.destroy(a.id);
    }
    await PlaidItem.destroy(itemId);
    this.navigate("/accounts");
  }
}
