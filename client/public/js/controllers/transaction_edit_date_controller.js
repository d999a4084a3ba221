import { Controller } from "@hotwired/stimulus";
import { Transaction } from "../mvc/models/transaction.js";
import { navigate } from "../navigation.js";
import { closeModal, openModal } from "../mvc/controllers/application_controller.js";
import { editDateModal } from "../mvc/views/transactions/edit_date_modal.js";

// The "✎" of a transaction: a dialog that moves its date.
export default class extends Controller {
  static values = { id: Number, date: String, originalDate: String };

  open() {
    openModal(editDateModal({ date: this.dateValue, originalDate: this.originalDateValue }));
    document
      .getElementById("edit-date-submit")
      ?.addEventListener("click", (event) => this.#move(event.currentTarget));
  }

  async #move(button) {
    const newDate = document.getElementById("edit-date-input")?.value ?? "";
    if (newDate === "" || newDate === this.dateValue) {
      closeModal();
      return;
    }
    button.disabled = true;
    button.textContent = "Saving…";
    try {
      await Transaction.updateDate(this.idValue, newDate);
    } catch (error) {
      button.disabled = false;
      button.textContent = "Move";
      throw error;
    }
    closeModal();
    navigate(window.location.pathname + window.location.search);
  }
}
