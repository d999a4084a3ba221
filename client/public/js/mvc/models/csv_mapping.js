import { ApplicationModel } from "./application_model.js";

// The CSV column mapping last used for an account, kept as JSON text.
export class CsvMapping extends ApplicationModel {
  static get tableName() {
    return "csv_mappings";
  }

  // The mapping object, or null when the account has none (or it is damaged).
  static async forAccount(accountId) {
    const rows = await this.exec("SELECT mapping FROM csv_mappings WHERE account_id = ?", [
      accountId,
    ]);
    if (!rows.length) return null;
    try {
      return JSON.parse(rows[0].mapping);
    } catch {
      return null;
    }
  }
}
