// Writing the rows of a statement file: which rows are new, which were
// imported before, and one all-or-nothing write of the new ones.
//
//   const plan = await StatementImport.plan([{ sourceKey, target, rows }]);
//   plan.groups[0].counts  // { new, imported }
//   const { accountIds } = await StatementImport.commit(plan, { csvMapping });
//
// A group's target is { accountId } (an existing account) or { newAccount:
// { name, account_type, subtype } }. Rows are stored like bank rows, under
// the ids of statements/row_identity.js, so a row seen before is updated in
// its bank-owned fields only (amount, date, name, merchant name) and keeps
// what the user gave it.
import { dbBatch, dbExec } from "../../db.js";
import { importIdPrefix, importIds } from "../../statements/row_identity.js";
import { ruleMatcher } from "../../statements/rule_matching.js";
import { MerchantRule } from "./merchant_rule.js";
import { BudgetCategory } from "./budget_category.js";
import { Account } from "./account.js";

const ROWS_PER_INSERT = 200;

function randomKey() {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

// The text just after every text that starts with `prefix`.
function prefixEnd(prefix) {
  return prefix.slice(0, -1) + String.fromCharCode(prefix.charCodeAt(prefix.length - 1) + 1);
}

async function importedRows(plaidAccountId) {
  const prefix = importIdPrefix(plaidAccountId);
  const rows = await dbExec(
    `SELECT plaid_transaction_id AS bank_id, amount, date, name, merchant_name
     FROM transactions WHERE plaid_transaction_id >= ? AND plaid_transaction_id < ?`,
    [prefix, prefixEnd(prefix)],
  );
  return new Map(rows.map((r) => [r.bank_id, r]));
}

function changed(stored, row) {
  return (
    Math.round(stored.amount * 100) !== Math.round(row.amount * 100) ||
    stored.date !== row.date ||
    (stored.name ?? "") !== row.name ||
    (stored.merchant_name ?? null) !== (row.merchant_name ?? null)
  );
}

function isManual(account) {
  return account && !account.proxy_external_id && account.plaid_account_id !== "cash";
}

export class StatementImport {
  // groups: [{ sourceKey, target, rows, balance? }]; balance is the
  // statement's own { current, available } when it gives one.
  static async plan(groups) {
    const planned = [];
    const seenByAccount = new Map();
    for (const group of groups) {
      let account = null;
      let plaidAccountId;
      if (group.target.accountId !== undefined) {
        account = (
          await dbExec(
            `SELECT a.*, p.proxy_external_id FROM accounts a
             LEFT JOIN plaid_items p ON p.id = a.plaid_item_id WHERE a.id = ?`,
            [group.target.accountId],
          )
        )[0];
        if (!account) throw new Error("the chosen account no longer exists");
        plaidAccountId = account.plaid_account_id;
      } else {
        plaidAccountId = `manual:${randomKey()}`;
      }
      if (!seenByAccount.has(plaidAccountId)) seenByAccount.set(plaidAccountId, new Map());
      const ids = importIds(group.rows, plaidAccountId, seenByAccount.get(plaidAccountId));
      const existing = account
        ? (planned.find((g) => g.plaidAccountId === plaidAccountId)?.existing ??
          (await importedRows(plaidAccountId)))
        : new Map();
      const status = ids.map((id, i) => {
        const stored = existing.get(id);
        if (!stored) return "new";
        return changed(stored, group.rows[i]) ? "changed" : "imported";
      });
      const count = (s) => status.filter((x) => x === s).length;
      planned.push({
        ...group,
        account,
        plaidAccountId,
        ids,
        existing,
        status,
        counts: { new: count("new"), imported: count("imported") + count("changed") },
      });
    }
    return { groups: planned };
  }

  // Writes every group in one transaction. New rows take the category of the
  // first merchant rule that matches them (by the category's name, in the
  // row's own month). Resolves to { accountIds, added, assigned }.
  static async commit(plan, { csvMapping = null } = {}) {
    const rules = await MerchantRule.all();
    const categories = await BudgetCategory.choicesNamed(rules.map((r) => r.category_name));
    const match = ruleMatcher(rules, categories);
    const now = new Date().toISOString();
    const statements = [];
    let added = 0;
    let assigned = 0;
    const accountRef = "(SELECT id FROM accounts WHERE plaid_account_id = ?)";

    for (const group of plan.groups) {
      const target = group.plaidAccountId;
      if (group.target.newAccount) {
        const { name, account_type, subtype } = group.target.newAccount;
        statements.push({
          sql: `INSERT INTO plaid_items
                (user_id, institution_name, institution_id, item_id, access_token, created_at, updated_at)
                VALUES (1, ?, 'manual', ?, 'manual', datetime('now'), datetime('now'))`,
          bind: [name, target],
        });
        statements.push({
          sql: `INSERT INTO accounts (plaid_item_id, plaid_account_id, name, official_name, mask,
                  account_type, subtype, current_balance, available_balance, created_at, updated_at)
                VALUES ((SELECT id FROM plaid_items WHERE item_id = ?), ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?)`,
          bind: [target, target, name, name, group.mask ?? null, account_type, subtype, now, now],
        });
      }
      if (group.sourceKey) {
        statements.push({
          sql: `INSERT INTO statement_accounts (source_key, account_id, created_at, updated_at)
                VALUES (?, ${accountRef}, ?, ?)
                ON CONFLICT (source_key) DO UPDATE SET account_id = excluded.account_id,
                  updated_at = excluded.updated_at`,
          bind: [group.sourceKey, target, now, now],
        });
      }
      if (csvMapping) {
        statements.push({
          sql: `INSERT INTO csv_mappings (account_id, mapping, created_at, updated_at)
                VALUES (${accountRef}, ?, ?, ?)
                ON CONFLICT (account_id) DO UPDATE SET mapping = excluded.mapping,
                  updated_at = excluded.updated_at`,
          bind: [target, JSON.stringify(csvMapping), now, now],
        });
      }

      const fresh = [];
      let delta = 0;
      group.rows.forEach((row, i) => {
        if (group.status[i] === "changed") {
          statements.push({
            sql: `UPDATE transactions SET amount = ?, date = ?, name = ?, merchant_name = ?,
                    updated_at = ? WHERE plaid_transaction_id = ?`,
            bind: [row.amount, row.date, row.name, row.merchant_name ?? null, now, group.ids[i]],
          });
        } else if (group.status[i] === "new") {
          const hit = match(row);
          if (hit) assigned++;
          fresh.push([
            group.ids[i],
            row.name,
            row.merchant_name ?? null,
            row.amount,
            row.date,
            hit?.categoryId ?? null,
          ]);
          delta += row.amount;
        }
      });
      for (let start = 0; start < fresh.length; start += ROWS_PER_INSERT) {
        const chunk = fresh.slice(start, start + ROWS_PER_INSERT);
        statements.push({
          sql: `INSERT INTO transactions (account_id, plaid_transaction_id, name, merchant_name,
                  amount, date, budget_category_id, pending, is_income, untracked,
                  created_at, updated_at)
                SELECT acc.id, v.column1, v.column2, v.column3, v.column4, v.column5, v.column6,
                  0, 0, 0, ?, ?
                FROM (VALUES ${chunk.map(() => "(?, ?, ?, ?, ?, ?)").join(", ")}) v,
                  ${accountRef} acc`,
          bind: [now, now, ...chunk.flat(), target],
        });
      }
      added += fresh.length;

      // A manual account's balance follows its statements: the statement's
      // own balance when it gives one, else what the new rows moved.
      if (group.target.newAccount || isManual(group.account)) {
        if (group.balance && group.balance.current !== null) {
          statements.push({
            sql: `UPDATE accounts SET current_balance = ?, available_balance = ?, updated_at = ?
                  WHERE plaid_account_id = ?`,
            bind: [group.balance.current, group.balance.available ?? null, now, target],
          });
        } else if (fresh.length) {
          statements.push({
            sql: `UPDATE accounts SET current_balance = ROUND(COALESCE(current_balance, 0) - ?, 2),
                    updated_at = ? WHERE plaid_account_id = ?`,
            bind: [Math.round(delta * 100) / 100, now, target],
          });
        }
      }
    }
    if (statements.length) await dbBatch(statements);

    const accountIds = [];
    for (const group of plan.groups) {
      const account = await Account.findByPlaidAccountId(group.plaidAccountId);
      if (account && !accountIds.includes(account.id)) accountIds.push(account.id);
    }
    return { accountIds, added, assigned };
  }
}
