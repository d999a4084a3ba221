import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { freshDatabase } from "./support/fresh.mjs";
import { hostDouble } from "./support/host-bindings-double.mjs";

const ISO_MS = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

async function setup() {
  const { page, db } = await freshDatabase();
  const { ApplicationModel } = await page.import("js/mvc/models/application_model.js");
  class SinkingFund extends ApplicationModel {
    static tableName = "sinking_funds";
  }
  return { db, ApplicationModel, SinkingFund };
}

describe("ApplicationModel", () => {
  test("creates issued together each return their own row", async () => {
    const { SinkingFund } = await setup();
    const funds = await Promise.all(
      ["A", "B", "C"].map((name) => SinkingFund.create({ user_id: 1, name })),
    );
    assert.deepEqual(
      funds.map((f) => f.name),
      ["A", "B", "C"],
    );
    assert.equal(new Set(funds.map((f) => f.id)).size, 3);
  });

  test("the base has no table", async () => {
    const { ApplicationModel } = await setup();
    assert.throws(() => ApplicationModel.tableName, /tableName must be defined on subclass/);
    await assert.rejects(ApplicationModel.all(), /tableName must be defined on subclass/);
  });

  test("create stamps both timestamps itself and returns the stored row", async () => {
    const { SinkingFund } = await setup();
    const fund = await SinkingFund.create({
      user_id: 1,
      name: "Trip",
      goal_amount: 1500,
      created_at: "1999-01-01T00:00:00.000Z",
    });
    assert.equal(fund.id, 1);
    assert.equal(fund.name, "Trip");
    assert.equal(fund.goal_amount, 1500);
    assert.equal(fund.current_amount, 0);
    assert.match(fund.created_at, ISO_MS);
    assert.notEqual(fund.created_at, "1999-01-01T00:00:00.000Z");
    assert.equal(fund.updated_at, fund.created_at);
  });

  test("values travel bound, so text cannot change the statement", async () => {
    const { SinkingFund } = await setup();
    const name = "Bob's'); DROP TABLE sinking_funds; --";
    const fund = await SinkingFund.create({ user_id: 1, name });
    assert.equal((await SinkingFund.find(fund.id)).name, name);
    const statements = hostDouble.calls.filter((c) => c.op === "execute").map((c) => c.args[0]);
    assert.ok(statements.every((sql) => !sql.includes("Bob")));
  });

  test("column and table names must be plain identifiers", async () => {
    const { SinkingFund } = await setup();
    await assert.rejects(SinkingFund.create({ "name) VALUES ('x'); --": 1 }), /not a column/);
    await assert.rejects(SinkingFund.where({ "1=1 OR id": 1 }), /not a column/);
    await assert.rejects(SinkingFund.sum("goal_amount) FROM users; --"), /not a column/);
  });

  test("find takes ids as numbers or decimal text and answers null when missing", async () => {
    const { SinkingFund } = await setup();
    const fund = await SinkingFund.create({ user_id: 1, name: "A" });
    assert.equal((await SinkingFund.find(String(fund.id))).name, "A");
    assert.equal(await SinkingFund.find(99), null);
  });

  test("where matches every condition; no conditions means all rows by id", async () => {
    const { SinkingFund } = await setup();
    await SinkingFund.create({ user_id: 2, name: "B" });
    await SinkingFund.create({ user_id: 1, name: "A" });
    await SinkingFund.create({ user_id: 1, name: "C", emoji: null });
    const names = (rows) => rows.map((r) => r.name);
    assert.deepEqual(names(await SinkingFund.where({})), ["B", "A", "C"]);
    assert.deepEqual(names(await SinkingFund.where({})), names(await SinkingFund.all()));
    assert.deepEqual(
      names(
        await SinkingFund.where(
          new Map([
            ["user_id", 1],
            ["name", "C"],
          ]),
        ),
      ),
      ["C"],
    );
    assert.deepEqual(await SinkingFund.where({ emoji: null }), []);
  });

  test("update sets the given columns and updated_at, never created_at", async () => {
    const { SinkingFund } = await setup();
    const fund = await SinkingFund.create({ user_id: 1, name: "A" });
    await new Promise((r) => setTimeout(r, 5));
    const updated = await SinkingFund.update(fund.id, {
      name: "B",
      created_at: "1999-01-01T00:00:00.000Z",
      updated_at: "1999-01-01T00:00:00.000Z",
    });
    assert.equal(updated.name, "B");
    assert.equal(updated.created_at, fund.created_at);
    assert.match(updated.updated_at, ISO_MS);
    assert.ok(updated.updated_at > fund.updated_at);
    assert.equal(await SinkingFund.update(99, { name: "C" }), null);
  });

  test("destroy removes the row for good", async () => {
    const { SinkingFund, db } = await setup();
    const fund = await SinkingFund.create({ user_id: 1, name: "A" });
    await SinkingFund.destroy(fund.id);
    assert.deepEqual(await db.dbExec("SELECT * FROM sinking_funds"), []);
  });

  test("sum and count over matching rows, zero when none match", async () => {
    const { SinkingFund } = await setup();
    assert.equal(await SinkingFund.sum("goal_amount"), 0);
    assert.equal(await SinkingFund.count(), 0);
    await SinkingFund.create({ user_id: 1, name: "A", goal_amount: 10.5 });
    await SinkingFund.create({ user_id: 1, name: "B", goal_amount: 4 });
    await SinkingFund.create({ user_id: 2, name: "C", goal_amount: 100 });
    assert.equal(await SinkingFund.sum("goal_amount", { user_id: 1 }), 14.5);
    assert.equal(await SinkingFund.sum("goal_amount", { user_id: 3 }), 0);
    assert.equal(await SinkingFund.count({ user_id: 1 }), 2);
    assert.equal(await SinkingFund.count(), 3);
  });
});
