// Base of every record kind: generic reads and writes over the kind's table.
// Records are plain row objects; kinds are never instantiated.
//
//   class Budget extends ApplicationModel { static tableName = "budgets"; }
//   const budget = await Budget.create({ user_id: 1, month: "2024-05-01" });
//
// Table and column names go into the SQL text and must be plain identifiers;
// values always travel as bind values.
import { dbBatch, dbExec, dbRun } from "../../db.js";

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

function identifier(name) {
  if (typeof name !== "string" || !IDENTIFIER.test(name)) {
    throw new Error(`not a column or table name: ${JSON.stringify(name)}`);
  }
  return name;
}

// Attribute and condition sets may be plain objects or Maps; order matters.
function entriesOf(set) {
  if (set == null) return [];
  return set instanceof Map ? [...set.entries()] : Object.entries(set);
}

function conditionsClause(conditions) {
  const entries = entriesOf(conditions);
  return {
    clause: entries.map(([column]) => `${identifier(column)} = ?`).join(" AND "),
    values: entries.map(([, value]) => value),
  };
}

function tableOf(kind) {
  return identifier(kind.tableName);
}

export class ApplicationModel {
  static get tableName() {
    throw new Error("tableName must be defined on subclass");
  }

  static now() {
    return new Date().toISOString();
  }

  static exec(sql, bind = []) {
    return dbExec(sql, bind);
  }

  // The adapter's { rowsAffected, lastInsertId } of the statement.
  static run(sql, bind = []) {
    return dbRun(sql, bind);
  }

  // Runs [{ sql, bind }] in one transaction: all of them or none.
  static batch(statements) {
    return dbBatch(statements);
  }

  static async all() {
    return this.exec(`SELECT * FROM ${tableOf(this)} ORDER BY id ASC`, []);
  }

  static async find(id) {
    const rows = await this.exec(`SELECT * FROM ${tableOf(this)} WHERE id = ?`, [id]);
    return rows[0] ?? null;
  }

  static async where(conditions = {}) {
    const { clause, values } = conditionsClause(conditions);
    if (!clause) return this.all();
    return this.exec(`SELECT * FROM ${tableOf(this)} WHERE ${clause}`, values);
  }

  static async create(attrs = {}) {
    const timestamp = this.now();
    const entries = entriesOf(attrs).filter(([c]) => c !== "created_at" && c !== "updated_at");
    entries.push(["created_at", timestamp], ["updated_at", timestamp]);
    const columns = entries.map(([column]) => identifier(column));
    const result = await this.run(
      `INSERT INTO ${tableOf(this)} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
      entries.map(([, value]) => value),
    );
    const id = result?.lastInsertId;
    return id == null ? null : this.find(id);
  }

  static async update(id, attrs = {}) {
    const entries = entriesOf(attrs).filter(([c]) => c !== "created_at" && c !== "updated_at");
    entries.push(["updated_at", this.now()]);
    const assignments = entries.map(([column]) => `${identifier(column)} = ?`);
    await this.run(`UPDATE ${tableOf(this)} SET ${assignments.join(", ")} WHERE id = ?`, [
      ...entries.map(([, value]) => value),
      id,
    ]);
    return this.find(id);
  }

  static async destroy(id) {
    await this.run(`DELETE FROM ${tableOf(this)} WHERE id = ?`, [id]);
  }

  static async sum(column, conditions = {}) {
    const { clause, values } = conditionsClause(conditions);
    const where = clause ? ` WHERE ${clause}` : "";
    const [row] = await this.exec(
      `SELECT SUM(${identifier(column)}) AS total FROM ${tableOf(this)}${where}`,
      values,
    );
    return row?.total ?? 0;
  }

  static async count(conditions = {}) {
    const { clause, values } = conditionsClause(conditions);
    const where = clause ? ` WHERE ${clause}` : "";
    const [row] = await this.exec(`SELECT COUNT(*) AS n FROM ${tableOf(this)}${where}`, values);
    return row?.n ?? 0;
  }
}
