import { ApplicationModel } from "./application_model.js";

// One institution connection: a bank linked through the proxy service, or the
// local Cash institution.
export class PlaidItem extends ApplicationModel {
  static get tableName() {
    return "plaid_items";
  }

  static all() {
    return this.exec("SELECT * FROM plaid_items ORDER BY institution_name ASC, id ASC");
  }

  // Connections the bank sync may be run for, in institution-name order.
  static async syncable() {
    return (await this.all()).filter((item) => item.proxy_external_id);
  }

  static async findByExternalId(externalId) {
    const rows = await this.exec(
      "SELECT * FROM plaid_items WHERE proxy_external_id = ? ORDER BY id LIMIT 1",
      [externalId],
    );
    return rows[0] ?? null;
  }

  // Stores the sync position of the connection with that external id.
  static cursorStatement(externalId, cursor) {
    return {
      sql: "UPDATE plaid_items SET cursor = ?, updated_at = ? WHERE proxy_external_id = ?",
      bind: [cursor, this.now(), externalId],
    };
  }

  static async upsertByExternalId(externalId, attrs) {
    const found = await this.findByExternalId(externalId);
    if (found) return this.update(found.id, attrs);
    return this.create({
      ...attrs,
      proxy_external_id: externalId,
      item_id: externalId,
      access_token: "proxy",
    });
  }
}
