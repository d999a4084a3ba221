import { Controller } from "@hotwired/stimulus";

// The hand-entry form's type switch: income has no category.
export default class extends Controller {
  static targets = ["categoryField"];

  toggle(event) {
    this.categoryFieldTarget.classList.toggle("hidden", event.target.value === "income");
  }
}
