import { Controller } from "@hotwired/stimulus";
import { Transaction } from "../mvc/models/transaction.js";
import { navigate } from "../router.js";
import { editDateModal } from "../mvc/views/transactions/edit_date_modal.js";

function closeModal() {
  const slot = document.getElementById("modal");
  if (slot) slot.innerHTML = "";
}

// The "✎" of a transaction: a dialog that moves its date.
export default class extends Controller {
  static values = { id: Number, date: String, originalDate: String };

  open() {
    const slot = document.getElementById("modal");
    slot.innerHTML = editDateModal({ date: this.dateValue, originalDate: this.originalDateValue });
    const backdrop = slot.firstElementChild;
    backdrop?.addEventListener("click", (event) => {
      if (event.target === backdrop) closeModal();
    });
    for (const el of slot.querySelectorAll("[data-close-modal]")) {
      el.addEventListener("click", closeModal);
    }
    slot
      .querySelector("#edit-date-submit")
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
