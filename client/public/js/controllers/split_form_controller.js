import { Controller } from "@hotwired/stimulus";
import { cents } from "../mvc/money.js";

// Live checking of the split dialog: do the shares add up to the total?
export default class extends Controller {
  static targets = ["rows", "row", "amount", "remaining", "submit"];
  static values = { total: Number };

  connect() {
    this.validate();
  }

  validate() {
    const entered = this.amountTargets.reduce((sum, input) => {
      const n = parseFloat(input.value);
      return sum + (Number.isFinite(n) ? n : 0);
    }, 0);
    const diff = cents(this.totalValue - entered);
    const match = Math.abs(diff) < 0.005;
    const status = this.remainingTarget;
    status.classList.remove("text-green-600", "text-red-600");
    if (entered === 0) {
      status.textContent = "";
    } else if (match) {
      status.textContent = "✓ Amounts match";
      status.classList.add("text-green-600");
    } else {
      status.textContent =
        diff > 0 ? `$${diff.toFixed(2)} remaining` : `$${Math.abs(diff).toFixed(2)} over`;
      status.classList.add("text-red-600");
    }
    this.submitTarget.disabled = !match;
  }

  addRow() {
    const copy = this.rowTargets[0].cloneNode(true);
    const select = copy.querySelector("select");
    if (select) select.value = "";
    for (const option of copy.querySelectorAll("option")) option.removeAttribute("selected");
    const amount = copy.querySelector("input");
    if (amount) {
      amount.value = "";
      amount.removeAttribute("value");
    }
    this.rowTargets[this.rowTargets.length - 1].after(copy);
    this.validate();
  }

  removeRow(event) {
    if (this.rowTargets.length <= 2) return;
    event.target.closest("[data-split-form-target~='row']")?.remove();
    this.validate();
  }
}
