import { ApplicationController } from "./application_controller.js";
import { billingShow } from "../views/billing/show.js";

// Draws the billing page; the "billing" behaviour loads and does the rest.
export class BillingController extends ApplicationController {
  show() {
    this.render(billingShow());
  }
}
