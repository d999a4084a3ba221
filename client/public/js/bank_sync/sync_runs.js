// The two bank-sync runs over the syncable connections, without any page
// around them: the cursor sync and the sync from a date. Each page a bank
// returns is written in one transaction (its transactions, then its removals,
// its cursor and its balances), so a run that stops part-way leaves whole
// pages behind and the next sync starts at most one page back.
import { Account } from "../mvc/models/account.js";
import { PlaidItem } from "../mvc/models/plaid_item.js";
import { Transaction } from "../mvc/models/transaction.js";
import { readAccountBalances, readSyncPage, readTransactionsPage } from "./bank_results.js";

// Upsert statements for the deliveries whose account is stored here; the rest
// are skipped. Resolves to { statements, written }.
async function upsertStatements(upserts) {
  const accountIds = await Account.idsByPlaidAccountId();
  const deliveries = [];
  for (const { plaidTransactionId, plaidAccountId, fields } of upserts) {
    const accountId = accountIds.get(plaidAccountId);
    if (accountId === undefined) continue;
    deliveries.push({ plaidTransactionId, fields: { ...fields, account_id: accountId } });
  }
  return {
    statements: Transaction.upsertByPlaidIdStatements(deliveries),
    written: deliveries.length,
  };
}

async function bankName(externalId) {
  const item = await PlaidItem.findByExternalId(externalId);
  return { item, name: item?.institution_name || externalId };
}

// Pages every connection through "sync_transactions" from its stored cursor.
// `onPage({ bank, pages, transactions, hasMore })` follows each written page.
export async function syncConnections(client, items, onPage = () => {}) {
  for (const { proxy_external_id: externalId } of items) {
    const { item, name } = await bankName(externalId);
    let cursor = item?.cursor || null;
    let pages = 0;
    let transactions = 0;
    let hasMore = false;
    do {
      const payload = { external_id: externalId };
      if (cursor) payload.cursor = cursor;
      const result = await client.invoke("sync_transactions", payload);
      const accounts = await client.invoke("get_accounts", { external_id: externalId });
      const page = readSyncPage(result);
      const balances = readAccountBalances(accounts);

      const { statements, written } = await upsertStatements(page.upserts);
      for (const id of page.removed) statements.push(Transaction.destroyByPlaidIdStatement(id));
      if (page.nextCursor) statements.push(PlaidItem.cursorStatement(externalId, page.nextCursor));
      for (const b of balances) {
        statements.push(Account.updateBalanceStatement(b.plaidAccountId, b.current, b.available));
      }
      if (statements.length) await Transaction.batch(statements);

      pages += 1;
      transactions += written;
      cursor = page.nextCursor;
      hasMore = page.hasMore;
      onPage({ bank: name, pages, transactions, hasMore });
    } while (hasMore);
  }
}

// Fetches every connection's transactions from startDate through endDate
// through "get_transactions" and writes them; then drops the duplicates the
// bank's list can hold (a pending and a posted copy under two ids).
// `onPage({ bank, fetched, total, hasMore })` follows each written page.
export async function syncConnectionsFromDate(
  client,
  items,
  startDate,
  endDate,
  onPage = () => {},
) {
  for (const { proxy_external_id: externalId } of items) {
    const { name } = await bankName(externalId);
    let offset = 0;
    let hasMore = false;
    do {
      const result = await client.invoke("get_transactions", {
        external_id: externalId,
        start_date: startDate,
        end_date: endDate,
        offset,
      });
      const page = readTransactionsPage(result, offset);
      const { statements } = await upsertStatements(page.upserts);
      if (statements.length) await Transaction.batch(statements);
      hasMore = page.hasMore;
      if (hasMore) offset = page.nextOffset;
      onPage({ bank: name, fetched: page.nextOffset, total: page.total, hasMore });
    } while (hasMore);
  }
  await Transaction.deduplicateByNaturalKey();
}
