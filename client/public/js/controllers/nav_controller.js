import { Controller } from "@hotwired/stimulus";

// Shows and hides the small-screen menu.
export default class extends Controller {
  static targets = ["menu"];

  toggle() {
    this.menuTarget.classList.toggle("hidden");
  }
}
