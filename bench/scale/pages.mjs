// The measured pages: where each is, what shows it is drawn, whether it draws
// a chart, and whether it is the next page of an endless list. `category` is
// filled in with a category of June 2024.
export const PAGES = [
  { name: "budget month", path: "/budgets/2024-06", drawn: "#income-modal-btn" },
  { name: "transactions, first page", path: "/transactions", drawn: "#tx-count" },
  { name: "transactions, scroll page", path: "/transactions", drawn: "#tx-count", scroll: true },
  { name: "transactions, text filter", path: "/transactions?q=chase%2099", drawn: "#tx-count" },
  { name: "unassigned", path: "/transactions/unassigned", drawn: "#tx-count" },
  { name: "category page", path: "/budget_categories/CATEGORY", drawn: "#tx-count" },
  { name: "dashboard", path: "/", drawn: "#income-modal-btn" },
  { name: "reports", path: "/reports?month=2024-06", drawn: "#trend-chart", chart: true },
];
