// UI behaviours registered at boot, by name, in this order. "nav" belongs to
// the shell and comes with boot; each of the others is a module of its own,
// with the records and views it uses, loaded the first time an element names
// it (see behaviour_loader.js).
import NavController from "./nav_controller.js";

export const behaviours = [
  { name: "nav", behaviour: NavController },
  { name: "auto-submit", load: () => import("./auto_submit_controller.js") },
  { name: "billing", load: () => import("./billing_controller.js") },
  { name: "budget-category", load: () => import("./budget_category_controller.js") },
  { name: "data", load: () => import("./data_controller.js") },
  { name: "plaid-sync", load: () => import("./plaid_sync_controller.js") },
  { name: "split-form", load: () => import("./split_form_controller.js") },
  { name: "transaction-assign", load: () => import("./transaction_assign_controller.js") },
  { name: "transaction-edit-date", load: () => import("./transaction_edit_date_controller.js") },
  { name: "tx-type", load: () => import("./tx_type_controller.js") },
];
