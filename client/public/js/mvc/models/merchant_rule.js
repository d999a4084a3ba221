import { ApplicationModel } from "./application_model.js";

const WITH_CATEGORY = `SELECT r.*, c.name AS category_name
  FROM merchant_rules r JOIN budget_categories c ON c.id = r.budget_category_id`;

// A merchant-name pattern tied to a budget category.
export class MerchantRule extends ApplicationModel {
  static get tableName() {
    return "merchant_rules";
  }

  static all() {
    return this.exec(`${WITH_CATEGORY} ORDER BY r.pattern ASC, r.id ASC`);
  }

  // The first rule, by id, whose non-empty pattern occurs in the name, both
  // compared in lower case; null when none does.
  static async matchForTransaction(transactionName) {
    const rules = await this.exec(`${WITH_CATEGORY} ORDER BY r.id ASC`);
    const name = String(transactionName ?? "").toLowerCase();
    return rules.find((r) => r.pattern && name.includes(r.pattern.toLowerCase())) ?? null;
  }
}
