// The measured pages: where each is and what shows it is drawn.
export const PAGES = [
  { name: "dashboard", path: "/", drawn: "#income-modal-btn" },
  { name: "reports", path: "/reports?month=2024-06", drawn: "#trend-chart", chart: true },
];
