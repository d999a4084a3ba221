// The route table: path pattern, page controller, action, captured parameter
// names. Tried in order; the first match wins. In a pattern, the segment N
// matches one or more digits and M one or more characters other than "/".
// Add each route together with its page controller, keeping this order:
//   /  ·  /transactions/unassigned  ·  /transactions/new
//   /transactions/N/splits/new  ·  /transactions/N  ·  /transactions
//   /budgets/M  ·  /budgets  ·  /budget_categories/new
//   /budget_categories/copy_from  ·  /budget_categories/N/edit
//   /budget_categories/N  ·  /accounts  ·  /accounts/N  ·  /sinking_funds/new
//   /sinking_funds/N  ·  /sinking_funds  ·  /reports  ·  /category_groups/new
//   /category_groups/N/edit  ·  /banks/link  ·  /data  ·  /billing
// and then the pages reached only from buttons: /imports/new  ·
//   /merchant_rules/new  ·  /merchant_rules/N/edit  ·  /merchant_rules
// e.g. route("/transactions/N/splits/new", TransactionSplitsController, "new", ["transactionId"])
// A page controller's module, with its views and models, loads on the first
// visit of one of its pages, so that none of them holds up the first paint.
import { onFirstUse, route } from "./route.js";
const TransactionsController = onFirstUse(
  "TransactionsController",
  () => import("./mvc/controllers/transactions_controller.js"),
);
const TransactionSplitsController = onFirstUse(
  "TransactionSplitsController",
  () => import("./mvc/controllers/transaction_splits_controller.js"),
);
const BudgetsController = onFirstUse(
  "BudgetsController",
  () => import("./mvc/controllers/budgets_controller.js"),
);
const BudgetCategoriesController = onFirstUse(
  "BudgetCategoriesController",
  () => import("./mvc/controllers/budget_categories_controller.js"),
);
const AccountsController = onFirstUse(
  "AccountsController",
  () => import("./mvc/controllers/accounts_controller.js"),
);
const CategoryGroupsController = onFirstUse(
  "CategoryGroupsController",
  () => import("./mvc/controllers/category_groups_controller.js"),
);
const DashboardController = onFirstUse(
  "DashboardController",
  () => import("./mvc/controllers/dashboard_controller.js"),
);
const SinkingFundsController = onFirstUse(
  "SinkingFundsController",
  () => import("./mvc/controllers/sinking_funds_controller.js"),
);
const ReportsController = onFirstUse(
  "ReportsController",
  () => import("./mvc/controllers/reports_controller.js"),
);
const DataController = onFirstUse(
  "DataController",
  () => import("./mvc/controllers/data_controller.js"),
);
const BillingController = onFirstUse(
  "BillingController",
  () => import("./mvc/controllers/billing_controller.js"),
);
const BanksController = onFirstUse(
  "BanksController",
  () => import("./mvc/controllers/banks_controller.js"),
);
const ImportsController = onFirstUse(
  "ImportsController",
  () => import("./mvc/controllers/imports_controller.js"),
);
const MerchantRulesController = onFirstUse(
  "MerchantRulesController",
  () => import("./mvc/controllers/merchant_rules_controller.js"),
);

export const routes = [
  route("/", DashboardController, "show"),
  route("/transactions/unassigned", TransactionsController, "unassigned"),
  route("/transactions/new", TransactionsController, "new"),
  route("/transactions/N/splits/new", TransactionSplitsController, "new", ["transactionId"]),
  route("/transactions/N", TransactionsController, "show", ["id"]),
  route("/transactions", TransactionsController, "index"),
  route("/budgets/M", BudgetsController, "show", ["month"]),
  route("/budgets", BudgetsController, "current"),
  route("/budget_categories/new", BudgetCategoriesController, "new"),
  route("/budget_categories/copy_from", BudgetCategoriesController, "copyFrom"),
  route("/budget_categories/N/edit", BudgetCategoriesController, "edit", ["id"]),
  route("/budget_categories/N", BudgetCategoriesController, "transactions", ["id"]),
  route("/accounts", AccountsController, "index"),
  route("/accounts/N", AccountsController, "show", ["id"]),
  route("/sinking_funds/new", SinkingFundsController, "new"),
  route("/sinking_funds/N/edit", SinkingFundsController, "edit", ["id"]),
  route("/sinking_funds/N", SinkingFundsController, "show", ["id"]),
  route("/sinking_funds", SinkingFundsController, "index"),
  route("/reports", ReportsController, "index"),
  route("/category_groups/new", CategoryGroupsController, "new"),
  route("/category_groups/N/edit", CategoryGroupsController, "edit", ["id"]),
  route("/banks/link", BanksController, "link"),
  route("/data", DataController, "show"),
  route("/billing", BillingController, "show"),
  route("/imports/new", ImportsController, "new"),
  route("/merchant_rules/new", MerchantRulesController, "new"),
  route("/merchant_rules/N/edit", MerchantRulesController, "edit", ["id"]),
  route("/merchant_rules", MerchantRulesController, "index"),
];

export { route };
