import { ApplicationController } from "./application_controller.js";
import { MerchantRule } from "../models/merchant_rule.js";
import { BudgetCategory } from "../models/budget_category.js";
import { formValues, focusAutofocus } from "../form_values.js";
import { index } from "../views/merchant_rules/index.js";
import { ruleForm } from "../views/merchant_rules/form.js";
import { confirmDialog } from "../../confirm_dialog.js";

function categoryNames() {
  return BudgetCategory.choiceNames();
}

// Listing, making, changing and deleting merchant rules.
export class MerchantRulesController extends ApplicationController {
  async index() {
    const rules = await MerchantRule.all();
    this.render(index({ rules }));
    for (const button of this.mainContent.querySelectorAll("[data-delete-rule]")) {
      button.addEventListener("click", async () => {
        const pattern = button.dataset.pattern ?? "";
        if (!(await confirmDialog(`Delete the rule "${pattern}"?`))) return;
        await MerchantRule.destroy(Number(button.dataset.deleteRule));
        this.navigate("/merchant_rules");
      });
    }
  }

  async new() {
    this.#drawForm(null, await categoryNames());
  }

  async edit({ id }) {
    const [rule, names] = await Promise.all([MerchantRule.find(Number(id)), categoryNames()]);
    if (!rule) return this.navigate("/merchant_rules");
    this.#drawForm(rule, names);
  }

  #drawForm(rule, names) {
    this.render(ruleForm({ rule, categoryNames: names }));
    const form = document.getElementById("merchant-rule-form");
    focusAutofocus(form);
    form?.addEventListener("submit", async (event) => {
      event.preventDefault();
      const values = formValues(form);
      const pattern = String(values.pattern ?? "").trim();
      const error = document.getElementById("merchant-rule-error");
      if (!pattern || !values.category_name) {
        error.textContent = "Give the rule a text and a category.";
        return;
      }
      try {
        if (rule) {
          await MerchantRule.updateForCategoryName(rule.id, pattern, values.category_name);
        } else {
          await MerchantRule.createForCategoryName(pattern, values.category_name);
        }
      } catch (failure) {
        error.textContent = failure?.message ?? String(failure);
        return;
      }
      this.navigate("/merchant_rules");
    });
  }
}
