import { ApplicationModel } from "./application_model.js";
import { dbBatch } from "../../db.js";
import { ruleMatcher } from "../../statements/rule_matching.js";
import { BudgetCategory } from "./budget_category.js";
import { Transaction } from "./transaction.js";
import { nextTask } from "../next_task.js";

// Unassigned rows read per slice by "Apply rules".
const UNASSIGNED_SLICE = 5000;

const WITH_CATEGORY = `SELECT r.*, c.name AS category_name
  FROM merchant_rules r JOIN budget_categories c ON c.id = r.budget_category_id`;

const STILL_UNASSIGNED =
  "deleted_at IS NULL AND budget_category_id IS NULL AND is_income = 0 AND untracked = 0";

// A merchant-name pattern tied to a budget category.
export class MerchantRule extends ApplicationModel {
  static get tableName() {
    return "merchant_rules";
  }

  static all() {
    return this.exec(`${WITH_CATEGORY} ORDER BY r.pattern ASC, r.id ASC`);
  }

  static async find(id) {
    const rows = await this.exec(`${WITH_CATEGORY} WHERE r.id = ?`, [id]);
    return rows[0] ?? null;
  }

  // The first rule, by id, whose non-empty pattern occurs in the name, both
  // compared in lower case; null when none does.
  static async matchForTransaction(transactionName) {
    const rules = await this.exec(`${WITH_CATEGORY} ORDER BY r.id ASC`);
    const name = String(transactionName ?? "").toLowerCase();
    return rules.find((r) => r.pattern && name.includes(r.pattern.toLowerCase())) ?? null;
  }

  // A rule names its category by name: it points at the newest month's
  // category row of that name. Null when no category has the name.
  static async categoryIdForName(name) {
    const rows = await this.exec(
      `SELECT c.id FROM budget_categories c JOIN budgets b ON b.id = c.budget_id
       WHERE c.name = ? ORDER BY b.month DESC, c.id DESC LIMIT 1`,
      [name],
    );
    return rows[0]?.id ?? null;
  }

  static async createForCategoryName(pattern, categoryName) {
    const categoryId = await this.categoryIdForName(categoryName);
    if (categoryId === null) throw new Error(`no category is named "${categoryName}"`);
    return this.create({
      user_id: 1,
      budget_category_id: categoryId,
      pattern,
    });
  }

  static async updateForCategoryName(id, pattern, categoryName) {
    const categoryId = await this.categoryIdForName(categoryName);
    if (categoryId === null) throw new Error(`no category is named "${categoryName}"`);
    return this.update(id, { budget_category_id: categoryId, pattern });
  }

  // What "Apply rules" would do to `rows` (unassigned transactions): for each
  // rule, the rows it would assign, each with the category of the rule's
  // name in the row's own month. { perRule: [{ rule, count }], assignments:
  // [{ id, categoryId }] }.
  static async planFor(rows) {
    const planner = await this.#planner();
    planner.add(rows);
    return planner.plan();
  }

  // The plan of `planFor` over every unassigned transaction. There may be
  // hundreds of thousands: they are read a slice at a time, with a break for
  // the window after each.
  static async planForUnassigned() {
    const planner = await this.#planner();
    if (!planner.matchesAnything) return planner.plan();
    let after = null;
    for (;;) {
      const rows = await Transaction.unassignedNames(after, UNASSIGNED_SLICE);
      planner.add(rows);
      if (rows.length < UNASSIGNED_SLICE) break;
      after = rows[rows.length - 1];
      await nextTask();
    }
    return planner.plan();
  }

  // Counts and assignments, row by row. Of the categories it reads only
  // those named by a rule: no other can be matched.
  static async #planner() {
    const rules = await this.exec(`${WITH_CATEGORY} ORDER BY r.id ASC`);
    const categories = await BudgetCategory.choicesNamed(rules.map((r) => r.category_name));
    const match = ruleMatcher(rules, categories);
    const counts = new Map();
    const assignments = [];
    return {
      matchesAnything: rules.some((r) => r.pattern),
      add(rows) {
        for (const row of rows) {
          const hit = match(row);
          if (!hit) continue;
          assignments.push({ id: row.id, categoryId: hit.categoryId });
          counts.set(hit.rule.id, (counts.get(hit.rule.id) ?? 0) + 1);
        }
      },
      plan() {
        const perRule = rules
          .filter((rule) => counts.has(rule.id))
          .map((rule) => ({ rule, count: counts.get(rule.id) }));
        return { perRule, assignments };
      },
    };
  }

  // Writes a plan's assignments in one transaction. A row assigned, marked or
  // deleted meanwhile is left as the user made it.
  static async apply({ assignments }) {
    const now = this.now();
    const byCategory = new Map();
    for (const { id, categoryId } of assignments) {
      if (!byCategory.has(categoryId)) byCategory.set(categoryId, []);
      byCategory.get(categoryId).push(id);
    }
    const statements = [];
    for (const [categoryId, ids] of byCategory) {
      for (let start = 0; start < ids.length; start += 500) {
        const chunk = ids.slice(start, start + 500);
        statements.push({
          sql: `UPDATE transactions SET budget_category_id = ?, updated_at = ?
                WHERE id IN (${chunk.map(() => "?").join(", ")}) AND ${STILL_UNASSIGNED}`,
          bind: [categoryId, now, ...chunk],
        });
      }
    }
    if (!statements.length) return 0;
    const results = await dbBatch(statements);
    return results.reduce((n, r) => n + (r.rowsAffected ?? 0), 0);
  }
}
