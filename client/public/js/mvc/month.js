// Months travel as text YYYY-MM; dates as YYYY-MM-DD compared as text.

const MONTH = /^(\d{4})-(0[1-9]|1[0-2])$/;

// True for a four-digit year, a hyphen and a month 01 to 12.
export function isMonth(text) {
  return typeof text === "string" && MONTH.test(text);
}

// The month `offset` months after `month` (before, when negative), rolling
// over years: shiftMonth("2024-01", -1) is "2023-12".
export function shiftMonth(month, offset) {
  const [year, mon] = String(month).split("-").map(Number);
  const d = new Date(Date.UTC(year, mon - 1 + offset, 1));
  return `${String(d.getUTCFullYear()).padStart(4, "0")}-${String(d.getUTCMonth() + 1).padStart(2, "0")}`;
}

// [first day, first day of the next month): dates d of the month satisfy
// start <= d < end. A text that is not a month gives an empty range.
export function monthRange(month) {
  if (!isMonth(month)) return [String(month), String(month)];
  return [`${month}-01`, `${shiftMonth(month, 1)}-01`];
}
