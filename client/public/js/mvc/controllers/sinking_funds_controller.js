import { ApplicationController } from "./application_controller.js";
import { confirmDialog } from "../../confirm_dialog.js";
import { SinkingFund } from "../models/sinking_fund.js";
import { sinkingFundsIndex } from "../views/sinking_funds/index.js";
import { sinkingFundsNew } from "../views/sinking_funds/new.js";
import { sinkingFundsEdit } from "../views/sinking_funds/edit.js";
import { readFundForm } from "../views/sinking_funds/fund_form.js";

// An amount typed by the user, or null unless it is a number above 0.
function positiveAmount(text) {
  const amount = parseFloat(String(text ?? "").trim());
  return Number.isFinite(amount) && amount > 0 ? amount : null;
}

export class SinkingFundsController extends ApplicationController {
  async index() {
    const funds = await SinkingFund.all();
    this.render(sinkingFundsIndex(funds));
    const root = this.mainContent;

    for (const button of root.querySelectorAll(".fund-delete-btn")) {
      button.addEventListener("click", async () => {
        if (!(await confirmDialog(`Delete "${button.dataset.fundName}"?`))) return;
        await SinkingFund.destroy(button.dataset.fundId);
        await this.index();
      });
    }
    for (const form of root.querySelectorAll(".fund-deposit-form")) {
      form.addEventListener("submit", async (event) => {
        event.preventDefault();
        const amount = positiveAmount(form.elements.amount.value);
        if (amount === null) return;
        await SinkingFund.deposit(form.dataset.fundId, amount);
        await this.index();
      });
    }
    for (const button of root.querySelectorAll(".fund-withdraw-btn")) {
      button.addEventListener("click", async () => {
        const answer =
          typeof window.prompt === "function" ? window.prompt("Amount to withdraw:") : null;
        const amount = positiveAmount(answer ?? "0");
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
    form.querySelector('[name="name"]')?.focus();
    form.addEventListener("submit", async (event) => {
      event.preventDefault();
      await SinkingFund.create({ user_id: 1, ...readFundForm(form), current_amount: 0 });
      this.navigate("/sinking_funds");
    });
  }

  async edit({ id }) {
    const fund = await SinkingFund.find(id);
    if (!fund) {
      this.render(`<p class="text-sm font-bold">Sinking fund not found.</p>`);
      return;
    }
    this.render(sinkingFundsEdit(fund));
    const form = this.mainContent.querySelector("#edit-fund-form");
    form.elements.notes.value = fund.notes ?? "";
    form.addEventListener("submit", async (event) => {
      event.preventDefault();
      await SinkingFund.update(fund.id, readFundForm(form));
      this.navigate("/sinking_funds");
    });
    form.querySelector("#delete-fund-btn")?.addEventListener("click", async (event) => {
      event.preventDefault();
      if (!(await confirmDialog(`Delete "${fund.name}"?`))) return;
      await SinkingFund.destroy(fund.id);
      this.navigate("/sinking_funds");
    });
  }
}
