// UI behaviours registered at boot, by name, in this order.
import NavController from "./nav_controller.js";
import AutoSubmitController from "./auto_submit_controller.js";
import BillingController from "./billing_controller.js";
import BudgetCategoryController from "./budget_category_controller.js";
import DataController from "./data_controller.js";
import PlaidSyncController from "./plaid_sync_controller.js";
import SplitFormController from "./split_form_controller.js";
import TransactionAssignController from "./transaction_assign_controller.js";
import TransactionEditDateController from "./transaction_edit_date_controller.js";
import TxTypeController from "./tx_type_controller.js";

export const behaviours = [
  ["nav", NavController],
  ["auto-submit", AutoSubmitController],
  ["billing", BillingController],
  ["budget-category", BudgetCategoryController],
  ["data", DataController],
  ["plaid-sync", PlaidSyncController],
  ["split-form", SplitFormController],
  ["transaction-assign", TransactionAssignController],
  ["transaction-edit-date", TransactionEditDateController],
  ["tx-type", TxTypeController],
];
