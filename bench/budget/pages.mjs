// The measured pages: where each is, what shows it is drawn, and whether it
// is the next page of an endless list.
export const PAGES = [
  { name: "budget month", path: "/budgets/2024-06", drawn: "#income-modal-btn" },
  { name: "transactions, first page", path: "/transactions", drawn: "#tx-count" },
  { name: "transactions, text filter", path: "/transactions?q=chase%2099", drawn: "#tx-count" },
  { name: "unassigned", path: "/transactions/unassigned", drawn: "#tx-count" },
  { name: "transactions, scroll page", path: "/transactions", drawn: "#tx-count", scroll: true },
];
