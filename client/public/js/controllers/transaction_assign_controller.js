import { Controller } from "@hotwired/stimulus";
import { Transaction } from "../mvc/models/transaction.js";
import { navigate } from "../navigation.js";
import { optionalId } from "../mvc/form_values.js";
import { monthOptions } from "../mvc/views/transactions/category_options.js";

// The category actions of a transaction card. Each writes the one
// transaction and draws the current page again.
export default class extends Controller {
  static values = { id: Number };

  // Fills the category selector with its month's categories on first use.
  offer(event) {
    const select = event.currentTarget;
    if (select.dataset.offered) return;
    select.dataset.offered = "1";
    select.innerHTML = monthOptions(select.dataset.month, select.value);
  }

  assign(event) {
    return this.#write({ budget_category_id: optionalId(event.target.value) });
  }

  markIncome() {
    return this.#write({ is_income: 1, budget_category_id: null });
  }

  unmarkIncome() {
    return this.#write({ is_income: 0 });
  }

  markTransfer() {
    return this.#write({ untracked: 1, budget_category_id: null });
  }

  unmarkTransfer() {
    return this.#write({ untracked: 0 });
  }

  async #write(attrs) {
    await Transaction.update(this.idValue, attrs);
    navigate(window.location.pathname + window.location.search);
  }
}
