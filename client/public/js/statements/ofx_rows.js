// Rows of an OFX/QFX statement as the host reads it (amounts as the file
// states them, the statement's own day) in the program's form: money out
// positive, a name on every row.

const TYPE_WORDS = {
  CREDIT: "Credit",
  DEBIT: "Debit",
  INT: "Interest",
  DIV: "Dividend",
  FEE: "Fee",
  SRVCHG: "Service charge",
  DEP: "Deposit",
  ATM: "ATM",
  POS: "Point of sale",
  XFER: "Transfer",
  CHECK: "Check",
  PAYMENT: "Payment",
  CASH: "Cash withdrawal",
  DIRECTDEP: "Direct deposit",
  DIRECTDEBIT: "Direct debit",
  REPEATPMT: "Repeating payment",
  OTHER: "Other",
};

function typeName(row) {
  const word = TYPE_WORDS[row.type] ?? "Transaction";
  return row.check_number ? `${word} ${row.check_number}` : word;
}

// { accounts, rows, problems } from the host's statement.parse_ofx answer.
export function ofxRows(statement) {
  const accounts = (statement.accounts ?? []).map((a) => ({
    key: a.key,
    name: a.account_number ? `…${String(a.account_number).slice(-4)}` : a.key,
    bankId: a.bank_id ?? "",
    accountNumber: a.account_number ?? "",
    type: a.type ?? "",
    currency: a.currency ?? "",
    ledgerBalance: a.ledger_balance ?? null,
    availableBalance: a.available_balance ?? null,
  }));
  const problems = [];
  const rows = [];
  (statement.transactions ?? []).forEach((t, index) => {
    const line = index + 1;
    if (!/^\d{4}-\d{2}-\d{2}$/.test(t.date ?? "")) {
      problems.push({ line, reason: "the transaction has no readable date" });
      return;
    }
    if (typeof t.amount !== "number" || !Number.isFinite(t.amount)) {
      problems.push({ line, reason: "the transaction has no readable amount" });
      return;
    }
    rows.push({
      line,
      sourceKey: t.account_key,
      date: t.date,
      amount: -Math.round(t.amount * 100) / 100 || 0,
      name: t.name || t.memo || typeName(t),
      merchant_name: null,
      memo: t.memo ?? "",
      fitid: t.fitid ?? "",
    });
  });
  return { accounts, rows, problems };
}

// The program's account type and subtype for an OFX account type.
export function accountKindOf(ofxType) {
  switch (ofxType) {
    case "creditcard":
      return { account_type: "credit", subtype: "credit card" };
    case "creditline":
      return { account_type: "credit", subtype: "line of credit" };
    case "savings":
      return { account_type: "depository", subtype: "savings" };
    case "moneymrkt":
      return { account_type: "depository", subtype: "money market" };
    case "cma":
      return { account_type: "depository", subtype: "cash management" };
    case "investment":
    case "401k":
      return { account_type: "investment", subtype: ofxType };
    default:
      return { account_type: "depository", subtype: "checking" };
  }
}
