import { ApplicationController } from "./application_controller.js";
import { confirmDialog } from "../../confirm_dialog.js";
import { SinkingFund } from "../models/sinking_fund.js";
import { sinkingFundsIndex } from "../views/sinking_funds/index.js";
import { sinkingFundsNew } from "../views/sinking_funds/new.js";
import { sinkingFundNotFound, sinkingFundsEdit } from "../views/sinking_funds/edit.js";
import { readFundForm } from "../views/sinking_funds/fund_form.js";
import { onSave } from "../form_save.js";

// A typed amount, or null unless it reads as a number above 0.
function positiveAmount(text) {
  const amount = parseFloat(String(text ?? "").trim());
  return Number.isFinite(amount) && amount > 0 ? amount : null;
}

// The web view's own text prompt; a cancelled or missing prompt answers "0".
function askAmount(message) {
  const answer = typeof window.prompt === "function" ? window.prompt(message) : null;
  return answer ?? "0";
}

export class SinkingFundsController extends ApplicationController {
  async index() {
    this.render(sinkingFundsIndex(await SinkingFund.all()));
    const main = this.mainContent;

    for (const button of main.querySelectorAll("[data-fund-delete]")) {
      button.addEventListener("click", async () => {
        if (!(await confirmDialog(`Delete "${button.dataset.fundName}"?`))) return;
        await SinkingFund.destroy(button.dataset.fundId);
        await this.index();
      });
    }
    for (const form of main.querySelectorAll("[data-fund-deposit]")) {
      onSave(form, async () => {
        const amount = positiveAmount(form.elements.amount.value);
        if (amount === null) return;
        await SinkingFund.deposit(form.dataset.fundId, amount);
        await this.index();
      });
    }
    for (const button of main.querySelectorAll("[data-fund-withdraw]")) {
      button.addEventListener("click", async () => {
        const amount = positiveAmount(askAmount("Amount to withdraw:"));
        if (amount === null) return;
        await SinkingFund.withdraw(button.dataset.fundId, amount);
        await this.index();
      });
    }
  }

  async show() {
    this.navigate("/sinking_funds");
  }

  async new() {
    this.render(sinkingFundsNew());
    const form = this.mainContent.querySelector("#new-fund-form");
    form.elements.name.focus();
    onSave(form, async () => {
      await SinkingFund.create({ ...readFundForm(form), current_amount: 0, user_id: 1 });
      this.navigate("/sinking_funds");
    });
  }

  // Name, icon, goal, target date and notes; the saved amount changes only
  // through deposits and withdrawals.
  async edit({ id }) {
    const fund = await SinkingFund.find(id);
    if (!fund) {
      this.render(sinkingFundNotFound());
      return;
    }
    this.render(sinkingFundsEdit(fund));
    const form = this.mainContent.querySelector("#edit-fund-form");
    onSave(form, async () => {
      await SinkingFund.update(fund.id, readFundForm(form));
      this.navigate("/sinking_funds");
    });
    form.querySelector("#delete-fund-btn").addEventListener("click", async () => {
      if (!(await confirmDialog(`Delete "${fund.name}"?`))) return;
      await SinkingFund.destroy(fund.id);
      this.navigate("/sinking_funds");
    });
  }
}
