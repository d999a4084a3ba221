// CSV statements: the table is read by papaparse (quoting, delimiter
// detection); which column means what is the user's mapping, guessed first
// from the header and the cells.
//
//   const table = readCsvTable(text);          // { delimiter, cells: string[][] }
//   const mapping = guessCsvMapping(table);     // editable by the user
//   const { rows, problems } = applyCsvMapping(table, mapping);
import Papa from "papaparse";
import { parseAmount } from "./amounts.js";
import { detectDateFormat, parseDate } from "./dates.js";

export const DELIMITER_NAMES = { ",": "comma", ";": "semicolon", "\t": "tab", "|": "bar" };

export function readCsvTable(text) {
  const result = Papa.parse(text, {
    delimitersToGuess: [",", ";", "\t", "|"],
    skipEmptyLines: "greedy",
  });
  const cells = result.data.map((row) => row.map((cell) => String(cell ?? "")));
  if (!cells.length) throw new Error("the CSV file holds no rows");
  const width = Math.max(...cells.map((r) => r.length));
  if (width < 2) throw new Error("the CSV file has fewer than two columns: it is not a statement");
  return { delimiter: result.meta.delimiter, cells, width };
}

const HEADER_WORDS = {
  date: /^(transaction |posted |posting |booking )?date$|^posted$|^date posted$|^buchungstag$/i,
  description: /^(description|details|narrative|transaction|name|merchant|text)$/i,
  amount: /^(amount|value|transaction amount|amount \(.*\))$/i,
  debit: /^(debit|debits|withdrawal|withdrawals|money out|paid out|outflow)$/i,
  credit: /^(credit|credits|deposit|deposits|money in|paid in|inflow)$/i,
  payee: /^(payee|merchant name|counterparty)$/i,
  memo: /^(memo|note|notes|reference|remarks)$/i,
};

function findColumn(header, role, taken) {
  const index = header.findIndex((h, i) => !taken.has(i) && HEADER_WORDS[role].test(h.trim()));
  return index >= 0 ? index : null;
}

function column(cells, index) {
  return cells.map((r) => r[index] ?? "");
}

// A first guess: whether row one is a header, which columns hold the date,
// the description and the amount (or debit and credit), the date format and
// which sign is money out (negative, as most banks write it).
export function guessCsvMapping({ cells, width }) {
  const first = cells[0];
  const hasHeader =
    first.every((cell) => parseAmount(cell) === null || cell.trim() === "") &&
    first.every((cell) => detectDateFormat([cell]) === null);
  const header = hasHeader ? first : first.map(() => "");
  const body = (hasHeader ? cells.slice(1) : cells).slice(0, 50);
  const taken = new Set();
  const mapping = { hasHeader, dateFormat: null, outflow: "negative" };
  for (const role of ["date", "debit", "credit", "amount", "payee", "memo", "description"]) {
    mapping[role] = findColumn(header, role, taken);
    if (mapping[role] !== null) taken.add(mapping[role]);
  }
  // Without usable names, the cells tell: the first column of dates, the
  // first of amounts, the widest text.
  const indices = [...Array(width).keys()];
  if (mapping.date === null) {
    mapping.date =
      indices.find(
        (i) => !taken.has(i) && detectDateFormat(column(body, i).slice(0, 5)) !== null,
      ) ?? null;
    if (mapping.date !== null) taken.add(mapping.date);
  }
  if (mapping.amount === null && (mapping.debit === null || mapping.credit === null)) {
    mapping.debit = mapping.credit = null;
    mapping.amount =
      indices.find(
        (i) =>
          !taken.has(i) &&
          column(body, i)
            .slice(0, 5)
            .every((c) => parseAmount(c) !== null),
      ) ?? null;
    if (mapping.amount !== null) taken.add(mapping.amount);
  }
  if (mapping.description === null) {
    const textLength = (i) => column(body, i).reduce((n, c) => n + c.length, 0);
    const free = indices.filter((i) => !taken.has(i));
    mapping.description = free.sort((a, b) => textLength(b) - textLength(a))[0] ?? null;
  }
  mapping.layout = mapping.debit !== null && mapping.credit !== null ? "split" : "one";
  if (mapping.date !== null) mapping.dateFormat = detectDateFormat(column(body, mapping.date));
  mapping.dateFormat ??= "ymd";
  return mapping;
}

// The column names to offer in the mapping form: the header's own, or
// "Column 1", "Column 2", ...
export function columnNames({ cells, width }, hasHeader) {
  return [...Array(width).keys()].map((i) => {
    const name = hasHeader ? (cells[0][i] ?? "").trim() : "";
    return name ? `${name} (column ${i + 1})` : `Column ${i + 1}`;
  });
}

function checkMapping(m) {
  if (m.date === null || m.date === undefined) return "choose the column that holds the date";
  if (m.description === null || m.description === undefined) {
    return "choose the column that holds the description";
  }
  const chosen = (v) => v !== null && v !== undefined;
  if (m.layout === "split" ? !chosen(m.debit) || !chosen(m.credit) : !chosen(m.amount)) {
    return m.layout === "split"
      ? "choose both the debit and the credit column"
      : "choose the column that holds the amount";
  }
  return null;
}

// { rows, problems } for the table read with `mapping`. Rows carry the
// program's sign (money out positive); `line` counts the table's rows from 1,
// header included.
export function applyCsvMapping({ cells }, mapping) {
  const wrong = checkMapping(mapping);
  if (wrong) throw new Error(wrong);
  const rows = [];
  const problems = [];
  const cell = (row, index) =>
    index === null || index === undefined ? "" : String(row[index] ?? "").trim();
  const start = mapping.hasHeader ? 1 : 0;
  for (let i = start; i < cells.length; i++) {
    const row = cells[i];
    const line = i + 1;
    const rawDate = cell(row, mapping.date);
    const date = parseDate(rawDate, mapping.dateFormat);
    if (!date) {
      problems.push({ line, reason: rawDate ? `unreadable date "${rawDate}"` : "no date" });
      continue;
    }
    let amount;
    if (mapping.layout !== "split") {
      const raw = cell(row, mapping.amount);
      const value = parseAmount(raw);
      if (value === null) {
        problems.push({ line, reason: raw ? `unreadable amount "${raw}"` : "no amount" });
        continue;
      }
      amount = mapping.outflow === "positive" ? value : -value;
    } else {
      const rawDebit = cell(row, mapping.debit);
      const rawCredit = cell(row, mapping.credit);
      const debit = rawDebit ? parseAmount(rawDebit) : 0;
      const credit = rawCredit ? parseAmount(rawCredit) : 0;
      if (debit === null || credit === null) {
        const bad = debit === null ? rawDebit : rawCredit;
        problems.push({ line, reason: `unreadable amount "${bad}"` });
        continue;
      }
      if (!rawDebit && !rawCredit) {
        problems.push({ line, reason: "no amount" });
        continue;
      }
      amount = Math.abs(debit) - Math.abs(credit);
    }
    amount = Math.round(amount * 100) / 100 || 0;
    const description = cell(row, mapping.description);
    const payee = cell(row, mapping.payee);
    const memo = cell(row, mapping.memo);
    rows.push({
      line,
      sourceKey: "",
      date,
      amount,
      name: description || memo || payee || (amount > 0 ? "Debit" : "Credit"),
      merchant_name: payee || null,
      memo,
      fitid: "",
    });
  }
  return { rows, problems };
}
