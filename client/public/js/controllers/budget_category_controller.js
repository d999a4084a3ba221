import { Controller } from "@hotwired/stimulus";
import { BudgetCategory } from "../mvc/models/budget_category.js";
import { Transaction } from "../mvc/models/transaction.js";
import { confirmDialog } from "../confirm_dialog.js";
import { navigate } from "../navigation.js";
import { formatCurrency } from "../mvc/views/shared/_helpers.js";
import { readAmount } from "../mvc/form_values.js";
import { categoryDrawer, drawerError } from "../mvc/views/budget_categories/drawer.js";

// One category row of the budget page: planned amount edited in place, a
// drawer with the category's transactions, and delete.
export default class extends Controller {
  static targets = ["planned", "input", "drawer", "chevron", "name"];
  static values = { id: Number };

  startEdit(event) {
    event.stopPropagation();
    this.element.dataset.editing = "1";
    this.plannedTarget.classList.add("hidden");
    this.inputTarget.classList.remove("hidden");
    this.inputTarget.focus();
    this.inputTarget.select();
  }

  cancelEdit() {
    delete this.element.dataset.editing;
    this.inputTarget.classList.add("hidden");
    this.plannedTarget.classList.remove("hidden");
  }

  async saveEdit(event) {
    if (event.type === "keydown" && event.key !== "Enter") return;
    // Escape hides the input and so blurs it; that blur must not save, and
    // Enter followed by the blur must not save twice.
    if (this.element.dataset.editing !== "1") return;
    delete this.element.dataset.editing;
    const amount = readAmount(this.inputTarget.value);
    try {
      await BudgetCategory.update(this.idValue, { planned_amount: amount });
    } catch (error) {
      // Nothing was saved: the field stays open so that Enter tries again.
      this.element.dataset.editing = "1";
      throw error;
    }
    this.plannedTarget.textContent = formatCurrency(amount);
    this.cancelEdit();
  }

  async toggleTransactions() {
    const drawer = this.drawerTarget;
    if (!drawer.classList.contains("hidden")) {
      drawer.classList.add("hidden");
      this.chevronTarget.style.transform = "";
      return;
    }
    if (drawer.dataset.filled !== "1") {
      try {
        drawer.innerHTML = categoryDrawer(await Transaction.forBudgetCategory(this.idValue));
        drawer.dataset.filled = "1";
      } catch (error) {
        drawer.innerHTML = drawerError(error);
      }
    }
    drawer.classList.remove("hidden");
    this.chevronTarget.style.transform = "rotate(90deg)";
  }

  async destroy() {
    const name = this.hasNameTarget ? this.nameTarget.textContent.trim() : "";
    if (!(await confirmDialog(`Delete ${name || "this category"}?`))) return;
    await BudgetCategory.destroy(this.idValue);
    navigate(window.location.pathname + window.location.search);
  }
}
