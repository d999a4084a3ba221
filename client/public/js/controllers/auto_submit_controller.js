import { Controller } from "@hotwired/stimulus";

const DELAY_MS = 350;

// Submits its form shortly after typing stops (submit) or at once (submitNow),
// through requestSubmit so the form's own submit handlers run.
export default class extends Controller {
  #timer = null;

  disconnect() {
    this.#cancel();
  }

  submit() {
    this.#cancel();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.element.requestSubmit();
    }, DELAY_MS);
  }

  submitNow() {
    this.#cancel();
    this.element.requestSubmit();
  }

  #cancel() {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
