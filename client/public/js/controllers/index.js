// UI behaviours registered at boot, by name, in this order. Each later
// behaviour is added by the change that builds it, in this order:
// "billing", "budget-category", "data", "plaid-sync", "split-form",
// "transaction-assign", "transaction-edit-date", "tx-type".
import NavController from "./nav_controller.js";
import AutoSubmitController from "./auto_submit_controller.js";

export const behaviours = [
  ["nav", NavController],
  ["auto-submit", AutoSubmitController],
];
