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
// e.g. route("/transactions/N/splits/new", TransactionSplitsController, "new", ["transactionId"])
import { route } from "./route.js";

export const routes = [];

export { route };
