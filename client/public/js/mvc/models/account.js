import { ApplicationModel } from "./application_model.js";

const WITH_INSTITUTION = `SELECT a.*, p.institution_name
  FROM accounts a JOIN plaid_items p ON p.id = a.plaid_item_id`;

let cashInFlight = null;

// One bank account under an institution connection, or the local Cash
// account that holds hand entries made without an account.
export class Account extends ApplicationModel {
  static get tableName() {
    return "accounts";
  }

  static all() {
    return this.exec(`${WITH_INSTITUTION} ORDER BY p.institution_name ASC, a.name ASC, a.id ASC`);
  }

  static async find(id) {
    const rows = await this.exec(`${WITH_INSTITUTION} WHERE a.id = ?`, [id]);
    return rows[0] ?? null;
  }

  static async findByPlaidAccountId(plaidAccountId) {
    const rows = await this.exec("SELECT * FROM accounts WHERE plaid_account_id = ? LIMIT 1", [
      plaidAccountId,
    ]);
    return rows[0] ?? null;
  }

  // Plain SQL equality: a NULL on either side never matches.
  static async findByNaturalKey(institutionName, mask, accountType, subtype) {
    const rows = await this.exec(
      `SELECT a.* FROM accounts a JOIN plaid_items p ON p.id = a.plaid_item_id
       WHERE p.institution_name = ? AND a.mask = ? AND a.account_type = ? AND a.subtype = ?
       ORDER BY a.id ASC LIMIT 1`,
      [institutionName ?? null, mask ?? null, accountType ?? null, subtype ?? null],
    );
    return rows[0] ?? null;
  }

  static async updateBalanceByPlaidAccountId(plaidAccountId, currentBalance, availableBalance) {
    const { sql, bind } = this.updateBalanceStatement(
      plaidAccountId,
      currentBalance,
      availableBalance,
    );
    await this.run(sql, bind);
  }

  // The balance update as a statement for a batch; no row changes for an
  // account that is not stored.
  static updateBalanceStatement(plaidAccountId, currentBalance, availableBalance) {
    return {
      sql: `UPDATE accounts SET current_balance = ?, available_balance = ?, updated_at = ?
       WHERE plaid_account_id = ?`,
      bind: [currentBalance ?? null, availableBalance ?? null, this.now(), plaidAccountId],
    };
  }

  // Local account ids by their bank account id.
  static async idsByPlaidAccountId() {
    const rows = await this.exec("SELECT id, plaid_account_id FROM accounts", []);
    return new Map(rows.map((row) => [row.plaid_account_id, row.id]));
  }

  // The Cash account, made with its institution on first use. Calls that
  // overlap share one creation, so a double submit cannot make two.
  static findOrCreateCash() {
    cashInFlight ??= this.#findOrCreateCash().finally(() => {
      cashInFlight = null;
    });
    return cashInFlight;
  }

  static async #findOrCreateCash() {
    const existing = await this.findByPlaidAccountId("cash");
    if (existing) return existing;
    let itemId = (
      await this.exec(
        "SELECT id FROM plaid_items WHERE institution_id = 'cash' ORDER BY id LIMIT 1",
      )
    )[0]?.id;
    if (itemId === undefined) {
      const inserted = await this.run(
        `INSERT INTO plaid_items
         (user_id, institution_name, institution_id, item_id, access_token, created_at, updated_at)
         VALUES (1, 'Cash', 'cash', 'cash', 'cash', datetime('now'), datetime('now'))`,
      );
      itemId = inserted.lastInsertId;
    }
    return this.create({
      plaid_item_id: itemId,
      plaid_account_id: "cash",
      name: "Cash",
      official_name: "Cash",
      account_type: "cash",
      subtype: "manual",
      current_balance: 0,
      available_balance: 0,
    });
  }
}
