// QIF, the line-based export of older finance programs:
//
//   !Type:Bank
//   D01/15'24
//   T-42.17
//   PCORNER GROCERY
//   ^
//
// Each record is lines starting with a one-letter code and ends with "^".
// Amounts are as the file states them (negative = money out). Dates come in
// many spellings; the day-month order is found from the whole file.
import { parseAmount } from "./amounts.js";
import { detectDateFormat, parseDate } from "./dates.js";

const ACCOUNT_SECTIONS = /^!type:(bank|cash|ccard|oth a|oth l)\b/i;
const NON_TRANSACTION_SECTIONS =
  /^!(type:(cat|class|memorized|invst|security|prices)|option|clear)/i;

// Q1'24, 1/15' 4, 1-15-2024 → separators made plain, spaces dropped.
function plainDate(text) {
  return text.replace(/\s+/g, "").replace(/'/g, "/");
}

function sectionWord(type) {
  const words = {
    bank: "Bank",
    cash: "Cash",
    ccard: "Card",
    "oth a": "Asset",
    "oth l": "Liability",
  };
  return words[type.toLowerCase()] ?? "Transaction";
}

// { accounts: [{ key, name }], records: [{ line, accountKey, date?, rawDate,
// amount (file sign) | null, rawAmount, payee, memo, checkNumber, section }] }
function readRecords(text) {
  const lines = text.split(/\r\n|\r|\n/);
  const accounts = [];
  const records = [];
  let accountKey = "";
  let inAccountBlock = false;
  let pendingAccount = null;
  let section = null;
  let record = null;

  const startRecord = (line) => ({
    line,
    accountKey,
    rawDate: "",
    rawAmount: "",
    payee: "",
    memo: "",
    checkNumber: "",
    section,
  });

  lines.forEach((raw, index) => {
    const lineNo = index + 1;
    const line = raw.trimEnd();
    if (!line.trim()) return;
    if (line.startsWith("!")) {
      const header = line.trim();
      if (/^!account/i.test(header)) {
        inAccountBlock = true;
        pendingAccount = { name: "", type: "" };
        section = null;
      } else if (ACCOUNT_SECTIONS.test(header)) {
        section = ACCOUNT_SECTIONS.exec(header)[1];
        inAccountBlock = false;
      } else if (NON_TRANSACTION_SECTIONS.test(header)) {
        section = null;
        inAccountBlock = false;
      }
      record = null;
      return;
    }
    if (inAccountBlock) {
      if (line.startsWith("N")) pendingAccount.name = line.slice(1).trim();
      if (line.startsWith("^")) {
        accountKey = pendingAccount.name;
        if (!accounts.some((a) => a.key === accountKey)) {
          accounts.push({ key: accountKey, name: pendingAccount.name });
        }
        inAccountBlock = false;
      }
      return;
    }
    if (!section) return;
    if (line.startsWith("^")) {
      if (record) records.push(record);
      record = null;
      return;
    }
    record ??= startRecord(lineNo);
    const code = line[0];
    const value = line.slice(1).trim();
    if (code === "D") record.rawDate = value;
    else if (code === "T" || (code === "U" && !record.rawAmount)) record.rawAmount = value;
    else if (code === "P") record.payee = value;
    else if (code === "M") record.memo = value;
    else if (code === "N") record.checkNumber = value;
  });
  if (record && (record.rawDate || record.rawAmount)) records.push(record);
  if (!accounts.length || records.some((r) => r.accountKey === "")) {
    accounts.unshift({ key: "", name: "" });
  }
  return { accounts: accounts.filter((a) => records.some((r) => r.accountKey === a.key)), records };
}

// { accounts, rows, problems, dateFormat }. Rows carry the program's sign
// (money out positive); problems name the line and what is wrong with it.
export function parseQif(text, { dateFormat } = {}) {
  if (!/^\s*!(type|account|option)/i.test(text)) {
    throw new Error("this is not a QIF file (it does not start with a !Type line)");
  }
  const { accounts, records } = readRecords(text);
  const format = dateFormat ?? detectDateFormat(records.map((r) => plainDate(r.rawDate))) ?? "mdy";
  const rows = [];
  const problems = [];
  for (const r of records) {
    const date = parseDate(plainDate(r.rawDate), format);
    const amount = parseAmount(r.rawAmount);
    if (!date) {
      problems.push({ line: r.line, reason: `unreadable date "${r.rawDate}"` });
      continue;
    }
    if (amount === null) {
      problems.push({ line: r.line, reason: `unreadable amount "${r.rawAmount}"` });
      continue;
    }
    const check = r.checkNumber && /^\d+$/.test(r.checkNumber) ? `Check ${r.checkNumber}` : "";
    rows.push({
      line: r.line,
      sourceKey: r.accountKey,
      date,
      amount: -amount || 0,
      name: r.payee || r.memo || check || sectionWord(r.section),
      merchant_name: null,
      memo: r.memo,
      fitid: "",
    });
  }
  if (!rows.length && !problems.length) throw new Error("the QIF file holds no transactions");
  return { accounts, rows, problems, dateFormat: format };
}
