import { ApplicationModel } from "./application_model.js";

// Which of the program's accounts a statement's own account (an OFX account
// key, or a QIF account name) was imported into, to offer it first next time.
export class StatementAccount extends ApplicationModel {
  static get tableName() {
    return "statement_accounts";
  }

  // source key → account id, for the keys that were imported before into an
  // account that still exists.
  static async accountsFor(sourceKeys) {
    const found = new Map();
    if (!sourceKeys.length) return found;
    const rows = await this.exec(
      `SELECT s.source_key, s.account_id FROM statement_accounts s
       JOIN accounts a ON a.id = s.account_id
       WHERE s.source_key IN (${sourceKeys.map(() => "?").join(", ")})`,
      sourceKeys,
    );
    for (const row of rows) found.set(row.source_key, row.account_id);
    return found;
  }
}
