// Reads the proxy's bank results into plain values the sync writes, and
// refuses anything of the wrong shape before a single row is written, so a
// bad page fails the run whole instead of leaving part of itself behind.

const DATE = /^\d{4}-\d{2}-\d{2}$/;

function fail(where, problem) {
  throw new Error(`${where}: ${problem}`);
}

function isText(value) {
  return typeof value === "string";
}

function describe(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "a list";
  if (typeof value === "string") return "a text";
  return typeof value === "object" ? "an object" : `a ${typeof value}`;
}

// A member that must be a list; absent (or null) counts as empty.
function listMember(result, name, where) {
  const value = result?.[name];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) fail(where, `${name} is ${describe(value)}, not a list`);
  return value;
}

function resultObject(result, where) {
  if (result === null || typeof result !== "object" || Array.isArray(result)) {
    fail(where, "the result is not an object");
  }
  return result;
}

// The bank's category: a list is joined with ", ", a non-empty text is kept,
// anything else is no category.
function categoryText(category, where) {
  if (Array.isArray(category)) {
    if (!category.every(isText)) fail(where, "category holds something other than texts");
    return category.join(", ");
  }
  if (isText(category) && category !== "") return category;
  return null;
}

// One bank transaction: its bank ids and the bank-owned fields of the row
// (without account_id, which depends on the local accounts).
export function readBankTransaction(tx, where) {
  if (tx === null || typeof tx !== "object" || Array.isArray(tx)) {
    fail(where, `a transaction is ${describe(tx)}`);
  }
  const id = tx.plaid_transaction_id;
  if (!isText(id) || id === "") fail(where, "a transaction has no plaid_transaction_id");
  const at = `${where}, transaction ${id}`;
  if (!isText(tx.plaid_account_id) || tx.plaid_account_id === "") {
    fail(at, "plaid_account_id is missing");
  }
  if (typeof tx.amount !== "number" || !Number.isFinite(tx.amount)) {
    fail(at, `amount is ${describe(tx.amount)}, not a number`);
  }
  if (!isText(tx.date) || !DATE.test(tx.date)) fail(at, "date is not a date (YYYY-MM-DD)");
  if (tx.name !== undefined && tx.name !== null && !isText(tx.name)) {
    fail(at, `name is ${describe(tx.name)}, not a text`);
  }
  const merchant = tx.merchant_name;
  if (merchant !== undefined && merchant !== null && !isText(merchant)) {
    fail(at, `merchant_name is ${describe(merchant)}, not a text`);
  }
  if (tx.pending !== undefined && tx.pending !== null && typeof tx.pending !== "boolean") {
    fail(at, `pending is ${describe(tx.pending)}, not true or false`);
  }
  return {
    plaidTransactionId: id,
    plaidAccountId: tx.plaid_account_id,
    fields: {
      amount: tx.amount,
      date: tx.date,
      name: tx.name ?? null,
      merchant_name: merchant ? merchant : null,
      pending: tx.pending === true ? 1 : 0,
      plaid_category: categoryText(tx.category, at),
    },
  };
}

// A "sync_transactions" result.
export function readSyncPage(result) {
  const where = "sync_transactions";
  resultObject(result, where);
  const upserts = [
    ...listMember(result, "added", where).map((tx) => readBankTransaction(tx, `${where} added`)),
    ...listMember(result, "modified", where).map((tx) =>
      readBankTransaction(tx, `${where} modified`),
    ),
  ];
  const removed = listMember(result, "removed", where).map((entry) => {
    const id = entry?.plaid_transaction_id;
    if (!isText(id) || id === "") fail(`${where} removed`, "an entry has no plaid_transaction_id");
    return id;
  });
  const cursor = result.next_cursor;
  if (cursor !== undefined && cursor !== null && !isText(cursor)) {
    fail(where, `next_cursor is ${describe(cursor)}, not a text`);
  }
  const hasMore = result.has_more === true;
  // Without a cursor to go on with, the next call would start over at the
  // beginning and never end.
  if (hasMore && !cursor) fail(where, "has_more without a next_cursor");
  return { upserts, removed, nextCursor: cursor ?? "", hasMore };
}

function balance(value, at, name) {
  if (value === undefined || value === null) return null;
  if (typeof value !== "number" || !Number.isFinite(value)) {
    fail(at, `${name} is ${describe(value)}, not a number`);
  }
  return value;
}

// A "get_accounts" result: the balances of each bank account.
export function readAccountBalances(result) {
  const where = "get_accounts";
  resultObject(result, where);
  return listMember(result, "accounts", where).map((account) => {
    const id = account?.plaid_account_id;
    if (!isText(id) || id === "") fail(where, "an account has no plaid_account_id");
    const at = `${where}, account ${id}`;
    return {
      plaidAccountId: id,
      current: balance(account.current_balance, at, "current_balance"),
      available: balance(account.available_balance, at, "available_balance"),
    };
  });
}

// A "get_transactions" result; `offset` is the one the call was made with.
export function readTransactionsPage(result, offset) {
  const where = "get_transactions";
  resultObject(result, where);
  const upserts = listMember(result, "transactions", where).map((tx) =>
    readBankTransaction(tx, where),
  );
  const hasMore = result.has_more === true;
  const nextOffset = result.next_offset;
  const total = result.total_transactions;
  if (hasMore) {
    // An offset that does not move on would fetch the same page for ever.
    if (!Number.isInteger(nextOffset) || nextOffset <= offset) {
      fail(where, "has_more without a next_offset past the current one");
    }
  }
  return { upserts, hasMore, nextOffset, total: typeof total === "number" ? total : null };
}
