// Writes the outcome of a bank link: one institution row per proxy connection
// and one account row per bank account. Every way a link can finish (the link
// window's event, a deep link from the browser) ends here.
import { Account } from "./mvc/models/account.js";
import { PlaidItem } from "./mvc/models/plaid_item.js";

const UNKNOWN_INSTITUTION = "Unknown";

// A link result comes from outside (a deep link anyone can craft), so its
// members are read by type: text stays text, numbers stay numbers, and
// anything else is stored as NULL rather than as an object's text.
function text(value) {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return null;
}

function amount(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function checkedResult(result) {
  if (result === null || typeof result !== "object" || Array.isArray(result)) {
    throw new Error("link result is not an object");
  }
  if (typeof result.external_id !== "string" || result.external_id === "") {
    throw new Error("link result has no external_id");
  }
  const accounts = result.accounts ?? [];
  if (!Array.isArray(accounts)) throw new Error("link result's accounts is not a list");
  for (const account of accounts) {
    if (account === null || typeof account !== "object" || Array.isArray(account)) {
      throw new Error("link result holds an account that is not an object");
    }
    if (text(account.plaid_account_id) === null) {
      throw new Error("link result holds an account without plaid_account_id");
    }
  }
  return { externalId: result.external_id, accounts };
}

// `result`: { external_id, institution_name?, accounts }. Resolves to the
// institution's row. Rows written before a failure stay written.
export async function storePlaidConnection(result) {
  const { externalId, accounts } = checkedResult(result);
  const receivedName = typeof result.institution_name === "string" ? result.institution_name : null;
  const item = await PlaidItem.upsertByExternalId(externalId, {
    institution_name: receivedName || UNKNOWN_INSTITUTION,
    user_id: 1,
  });

  for (const account of accounts) {
    const values = {
      plaid_item_id: item.id,
      plaid_account_id: text(account.plaid_account_id),
      name: text(account.name),
      official_name: text(account.official_name),
      account_type: text(account.account_type),
      subtype: text(account.subtype),
      current_balance: amount(account.current_balance),
      available_balance: amount(account.available_balance),
      mask: text(account.mask),
    };
    // A bank connected again through a new connection reports new account
    // ids; the natural key (institution as received, mask, type, subtype)
    // then finds the earlier row so it moves over instead of doubling.
    const existing =
      (await Account.findByPlaidAccountId(values.plaid_account_id)) ??
      (await Account.findByNaturalKey(
        receivedName,
        values.mask,
        values.account_type,
        values.subtype,
      ));
    if (existing) await Account.update(existing.id, values);
    else await Account.create(values);
  }
  return item;
}
