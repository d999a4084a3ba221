import { ApplicationController } from "./application_controller.js";
import { WebviewWindow, listen } from "../../host-bindings.js";
import { storePlaidConnection } from "../../plaid_store.js";
import {
  LINK_BILLING,
  LINK_EXIT,
  LINK_RESULT_EVENT,
  LINK_SUCCESS,
} from "../../plaid_link_result.js";
import { link, statusError } from "../views/banks/link.js";

const LINK_WINDOW = {
  label: "plaid-link",
  url: "/plaid_link_window.html",
  title: "Connect a Bank",
  width: 500,
  height: 700,
};

// The subscription of the latest opening. A link window closed by hand sends
// no result, so its subscription would otherwise stay and take the result of
// a later opening too, storing it twice at the same time.
let pendingSubscription = null;

function messageOf(error) {
  return error?.message ?? String(error);
}

// Connecting a bank: the link window runs the bank-link widget and sends its
// result back as an event, which this page stores.
export class BanksController extends ApplicationController {
  async link() {
    this.render(link());
    pendingSubscription?.();
    pendingSubscription = null;

    let cancel = null;
    let done = false;
    const stop = () => {
      done = true;
      cancel?.();
      if (pendingSubscription === stop) pendingSubscription = null;
    };
    pendingSubscription = stop;
    try {
      cancel = await listen(LINK_RESULT_EVENT, (event) => {
        if (done) return;
        stop();
        void this.#handle(event?.payload ?? {});
      });
      if (done) cancel();
      const linkWindow = new WebviewWindow(LINK_WINDOW.label, LINK_WINDOW);
      linkWindow.once("error", (event) => {
        stop();
        this.#showError(`Could not open bank connection window: ${event?.payload ?? ""}`);
      });
    } catch (error) {
      stop();
      this.#showError(`Could not open bank connection window: ${messageOf(error)}`);
    }
  }

  async #handle(payload) {
    switch (payload.type) {
      case LINK_EXIT:
        if (window.location.pathname === "/banks/link") this.navigate("/accounts");
        return;
      case LINK_BILLING:
        this.navigate("/billing");
        return;
      case LINK_SUCCESS:
        break;
      default:
        return;
    }
    const text = document.getElementById("plaid-status-text");
    if (text) text.textContent = "Saving data…";
    try {
      await storePlaidConnection({
        external_id: payload.external_id,
        institution_name: payload.institution_name,
        accounts: payload.accounts,
      });
    } catch (error) {
      this.#showError(`Error saving data: ${messageOf(error)}`);
      return;
    }
    this.navigate("/accounts");
  }

  #showError(message) {
    const status = document.getElementById("plaid-status");
    if (status) status.innerHTML = statusError(message);
  }
}
