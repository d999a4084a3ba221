import { Controller } from "@hotwired/stimulus";
import { ApplicationController } from "../mvc/controllers/application_controller.js";
import { syncFromDateModal } from "../mvc/views/accounts/sync_from_date_modal.js";
import { syncConnections, syncConnectionsFromDate } from "../bank_sync/sync_runs.js";

const TAG = "[plaid_sync]";

const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;
const messageOf = (error) => error?.message ?? String(error);
const today = () => new Date().toISOString().slice(0, 10);

function yearAgo() {
  const date = new Date();
  date.setUTCFullYear(date.getUTCFullYear() - 1);
  return date.toISOString().slice(0, 10);
}

function isInsufficientBalance(error) {
  return error?.status === 402 || error?.code === "insufficient_balance";
}

// The proxy client and the cost confirmation, loaded when a run starts.
async function loadServices() {
  const [{ createClient }, { confirmCapability }] = await Promise.all([
    import("../proxy_client.js"),
    import("../capability_confirm.js"),
  ]);
  return { createClient, confirmCapability };
}

// The bank sync of the linked banks: "Sync All" / "Sync" / "Sync Banks" page
// through each bank from its stored cursor; "Sync from Date" opens a dialog
// that fetches everything from a chosen date. Both ask for the cost first and
// end with a full load of "/accounts".
export default class extends Controller {
  static targets = ["progress"];
  static values = { items: Array };
  // Replaced by tests.
  static services = loadServices;
  static loadAfresh = (path) => window.location.assign(path);

  async sync() {
    const button = this.#statusButton();
    const label = textOf(button);
    try {
      const { client, confirmCapability } = await this.#client();
      if (!(await confirmCapability(client, "sync_transactions"))) return;
      button.disabled = true;
      setText(button, "Syncing…");
      const banks = new Map();
      await syncConnections(client, this.itemsValue, ({ bank, pages, transactions, hasMore }) => {
        if (hasMore) setText(button, "Syncing (more pages)…");
        banks.set(
          bank,
          `${bank}: ${plural(pages, "page")}, ${plural(transactions, "transaction")}`,
        );
        this.#showProgress([...banks.values()].join(" · "));
      });
      this.constructor.loadAfresh("/accounts");
    } catch (error) {
      console.error(TAG, error);
      if (isInsufficientBalance(error)) {
        this.constructor.loadAfresh("/billing");
        return;
      }
      window.alert(`Sync failed: ${messageOf(error)}`);
      button.disabled = false;
      setText(button, label);
      this.#showProgress("");
    }
  }

  openSyncFromDate() {
    new ApplicationController().renderModal(syncFromDateModal({ startDate: yearAgo() }));
    document
      .getElementById("sync-from-date-submit")
      ?.addEventListener("click", () => this.syncFromDate());
  }

  async syncFromDate() {
    const startDate = document.getElementById("sync-from-date-input")?.value ?? "";
    if (!startDate) return;
    const button = document.getElementById("sync-from-date-submit");
    const status = document.getElementById("sync-from-date-status");
    const bar = document.getElementById("sync-from-date-progress");
    const show = (text) => {
      if (!status) return;
      status.hidden = false;
      status.textContent = text;
    };
    try {
      const { client, confirmCapability } = await this.#client();
      if (!(await confirmCapability(client, "get_transactions"))) return;
      if (button) button.disabled = true;
      show("Fetching…");
      await syncConnectionsFromDate(
        client,
        this.itemsValue,
        startDate,
        today(),
        ({ fetched, total, hasMore }) => {
          if (!hasMore) return;
          show(`Fetching… (${fetched} of ${total})`);
          if (bar && total > 0) {
            bar.hidden = false;
            bar.max = total;
            bar.value = Math.min(fetched, total);
          }
        },
      );
      document.getElementById("modal")?.replaceChildren();
      this.constructor.loadAfresh("/accounts");
    } catch (error) {
      console.error(`${TAG} syncFromDate`, error);
      if (isInsufficientBalance(error)) {
        this.constructor.loadAfresh("/billing");
        return;
      }
      show(`Error: ${messageOf(error)}`);
      if (bar) bar.hidden = true;
      if (button) button.disabled = false;
    }
  }

  async #client() {
    const { createClient, confirmCapability } = await this.constructor.services();
    const client = createClient({ baseUrl: localStorage.getItem("tvn_base_url") ?? "" });
    return { client, confirmCapability };
  }

  // The first button (or submit input) inside the element, or the element.
  #statusButton() {
    return this.element.querySelector("button, input[type=submit]") ?? this.element;
  }

  #showProgress(text) {
    if (!this.hasProgressTarget) return;
    this.progressTarget.textContent = text;
    this.progressTarget.hidden = text === "";
  }
}

// A submit input shows its value; any other element its text.
function textOf(button) {
  return button.tagName === "INPUT" ? button.value : button.textContent;
}

function setText(button, text) {
  if (button.tagName === "INPUT") button.value = text;
  else button.textContent = text;
}
