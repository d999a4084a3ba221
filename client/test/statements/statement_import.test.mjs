import { describe, test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { emptyDatabase, insert, dbExec, dbRun } from "../models/database.mjs";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { StatementImport } from "../../public/js/mvc/models/statement_import.js";
import { StatementAccount } from "../../public/js/mvc/models/statement_account.js";
import { MerchantRule } from "../../public/js/mvc/models/merchant_rule.js";
import { Transaction } from "../../public/js/mvc/models/transaction.js";
import { ruleMatcher } from "../../public/js/statements/rule_matching.js";

beforeEach(emptyDatabase);

async function manualAccount(name = "Everyday") {
  const item = await insert("plaid_items", {
    user_id: 1,
    institution_name: name,
    institution_id: "manual",
    item_id: `manual:${name}`,
    access_token: "manual",
  });
  return insert("accounts", {
    plaid_item_id: item,
    plaid_account_id: `manual:${name}`,
    name,
    account_type: "depository",
    subtype: "checking",
    current_balance: 0,
  });
}

const row = (date, amount, name, extra = {}) => ({
  line: 1,
  sourceKey: "",
  date,
  amount,
  name,
  merchant_name: null,
  memo: "",
  fitid: "",
  ...extra,
});

async function importInto(accountId, rows, extra = {}) {
  const plan = await StatementImport.plan([
    { sourceKey: null, target: { accountId }, rows, ...extra },
  ]);
  const result = await StatementImport.commit(plan);
  return { counts: plan.groups[0].counts, ...result };
}

const live = () =>
  dbExec("SELECT * FROM transactions WHERE deleted_at IS NULL ORDER BY date ASC, id ASC");

const JAN = [
  row("2024-01-05", 4.5, "COFFEE"),
  row("2024-01-05", 4.5, "COFFEE"),
  row("2024-01-09", 60, "GROCER"),
  row("2024-01-20", -1500, "PAYROLL"),
];
// Overlaps JAN from the 9th on, and goes on into February.
const JAN_FEB = [
  row("2024-01-09", 60, "GROCER"),
  row("2024-01-20", -1500, "PAYROLL"),
  row("2024-02-02", 12, "CINEMA"),
];

describe("importing rows without bank ids", () => {
  test("the same file twice, an overlapping one and equal purchases on one day", async () => {
    const account = await manualAccount();
    const cases = [
      ["first import keeps both equal coffees", JAN, { new: 4, imported: 0 }, 4],
      ["the same file again adds nothing", JAN, { new: 0, imported: 4 }, 4],
      ["an overlapping statement adds only its new row", JAN_FEB, { new: 1, imported: 2 }, 5],
      [
        "a file with a third equal coffee adds only that one",
        [...JAN, row("2024-01-05", 4.5, "COFFEE")],
        { new: 1, imported: 4 },
        6,
      ],
    ];
    for (const [what, rows, counts, total] of cases) {
      const result = await importInto(account, rows);
      assert.deepEqual(result.counts, counts, what);
      assert.equal((await live()).length, total, what);
    }
    const [first] = await live();
    assert.equal(first.plaid_transaction_id, "file:manual:Everyday:2024-01-05:450:COFFEE#1");
    assert.equal(first.is_income, 0);
    assert.equal(first.pending, 0);
  });

  test("two statement accounts sent to one account count their equal rows together", async () => {
    const account = await manualAccount();
    const coffee = [row("2024-01-05", 4.5, "COFFEE")];
    const groups = [
      { sourceKey: "qif:A", target: { accountId: account }, rows: coffee },
      { sourceKey: "qif:B", target: { accountId: account }, rows: coffee },
    ];
    await StatementImport.commit(await StatementImport.plan(groups));
    assert.equal((await live()).length, 2);
    const again = await StatementImport.plan(groups);
    assert.deepEqual(
      again.groups.map((g) => g.counts),
      [
        { new: 0, imported: 1 },
        { new: 0, imported: 1 },
      ],
    );
  });

  test("a manual account's balance moves by the new rows only", async () => {
    const account = await manualAccount();
    await importInto(account, JAN);
    await importInto(account, JAN_FEB);
    const [{ current_balance }] = await dbExec(
      "SELECT current_balance FROM accounts WHERE id = ?",
      [account],
    );
    assert.equal(current_balance, 1500 - 4.5 - 4.5 - 60 - 12);
  });
});

describe("importing rows with bank ids", () => {
  test("a FITID is known per account; a corrected row updates the bank's fields and keeps the user's", async () => {
    const account = await manualAccount();
    const other = await manualAccount("Savings");
    const ofx = (amount, name) => [
      row("2024-03-01", amount, name, { fitid: "F1" }),
      row("2024-03-02", 9, "B", { fitid: "F2" }),
    ];
    assert.deepEqual((await importInto(account, ofx(10, "SHOP"))).counts, { new: 2, imported: 0 });

    const [shop] = await live();
    await Transaction.update(shop.id, { budget_category_id: 77, notes: "gift", untracked: 1 });
    await Transaction.destroy((await live())[1].id);

    const again = await importInto(account, ofx(11.5, "SHOP INC"));
    assert.deepEqual(again.counts, { new: 0, imported: 2 });
    const all = await dbExec("SELECT * FROM transactions ORDER BY id");
    assert.equal(all.length, 2);
    assert.deepEqual(
      [all[0].amount, all[0].name, all[0].budget_category_id, all[0].notes, all[0].untracked],
      [11.5, "SHOP INC", 77, "gift", 1],
    );
    assert.ok(all[1].deleted_at, "a row the user deleted stays deleted");

    assert.deepEqual((await importInto(other, ofx(10, "SHOP"))).counts, { new: 2, imported: 0 });
  });

  test("a new manual account is made like the Cash account, all in one write", async () => {
    const plan = await StatementImport.plan([
      {
        sourceKey: "ofx:021000021 0001234",
        target: {
          newAccount: { name: "Checking …1234", account_type: "depository", subtype: "checking" },
        },
        rows: [row("2024-03-01", 10, "SHOP", { fitid: "F1" })],
        balance: { current: 990.5, available: 900 },
        mask: "1234",
      },
    ]);
    assert.deepEqual(plan.groups[0].counts, { new: 1, imported: 0 });

    hostDouble.failNext("executeBatch", "disk full");
    await assert.rejects(StatementImport.commit(plan), /disk full/);
    for (const table of ["plaid_items", "accounts", "transactions", "statement_accounts"]) {
      assert.deepEqual(await dbExec(`SELECT * FROM ${table}`), [], `${table} after a failed write`);
    }

    const { accountIds, added } = await StatementImport.commit(plan);
    assert.equal(added, 1);
    const [account] = await dbExec("SELECT * FROM accounts");
    assert.deepEqual(accountIds, [account.id]);
    assert.deepEqual(
      [
        account.name,
        account.mask,
        account.account_type,
        account.current_balance,
        account.available_balance,
      ],
      ["Checking …1234", "1234", "depository", 990.5, 900],
    );
    const [item] = await dbExec("SELECT * FROM plaid_items");
    assert.equal(item.institution_name, "Checking …1234");
    assert.equal(item.access_token, "manual");
    assert.equal(item.proxy_external_id, null, "never a bank connection");
    assert.deepEqual(
      [...(await StatementAccount.accountsFor(["ofx:021000021 0001234", "ofx:other"]))],
      [["ofx:021000021 0001234", account.id]],
    );
  });
});

async function category(month, name) {
  const budget =
    (await dbExec("SELECT id FROM budgets WHERE month = ?", [`${month}-01`]))[0]?.id ??
    (await insert("budgets", { user_id: 1, month: `${month}-01` }));
  return insert("budget_categories", { budget_id: budget, category_group_id: 1, name });
}

describe("merchant rules", () => {
  test("a rule names its category: each row gets the category of that name in its own month", async () => {
    const janFood = await category("2024-01", "Food");
    const febFood = await category("2024-02", "Food");
    const febFun = await category("2024-02", "Fun");
    const rules = [
      { id: 2, pattern: "cinema", category_name: "Fun" },
      { id: 1, pattern: "CAFE", category_name: "Food" },
      { id: 3, pattern: "", category_name: "Fun" },
      { id: 4, pattern: "cafe", category_name: "Fun" },
    ];
    const match = ruleMatcher(
      rules,
      await dbExec(
        "SELECT c.id, c.name, b.month AS budget_month FROM budget_categories c JOIN budgets b ON b.id = c.budget_id",
      ),
    );
    const cases = [
      ["Corner Cafe #12", "2024-01-15", janFood],
      ["CORNER CAFE", "2024-02-01", febFood],
      ["CINEMA CITY", "2024-02-10", febFun],
      // The first matching rule decides, even where its category is missing.
      ["CINEMA CITY", "2024-01-10", null],
      ["CORNER CAFE", "2024-03-01", null],
      ["BOOKS", "2024-02-01", null],
    ];
    for (const [name, date, expected] of cases) {
      assert.equal(match({ name, date })?.categoryId ?? null, expected, `${name} ${date}`);
    }
  });

  test("an import assigns its new rows by the rules and leaves rows seen before alone", async () => {
    const account = await manualAccount();
    const food = await category("2024-01", "Food");
    await MerchantRule.createForCategoryName("grocer", "Food");
    const { assigned } = await importInto(account, JAN);
    assert.equal(assigned, 1);
    const grocer = (await live()).find((t) => t.name === "GROCER");
    assert.equal(grocer.budget_category_id, food);

    await Transaction.update(grocer.id, { budget_category_id: null });
    await importInto(account, JAN_FEB);
    assert.equal((await Transaction.find(grocer.id)).budget_category_id, null);
  });

  test("Apply rules counts per rule first, then assigns only rows still unassigned", async () => {
    const account = await manualAccount();
    const food = await category("2024-01", "Food");
    await category("2024-01", "Pay");
    await importInto(account, JAN);
    await MerchantRule.createForCategoryName("coffee", "Food");
    await MerchantRule.createForCategoryName("payroll", "Pay");
    await MerchantRule.createForCategoryName("nothing matches", "Food");

    const plan = await MerchantRule.planFor(await Transaction.unassigned());
    assert.deepEqual(
      plan.perRule.map(({ rule, count }) => [rule.pattern, rule.category_name, count]),
      [
        ["coffee", "Food", 2],
        ["payroll", "Pay", 1],
      ],
    );
    const [firstCoffee] = await live();
    await Transaction.update(firstCoffee.id, { is_income: 1 });
    assert.equal(await MerchantRule.apply(plan), 2);
    const rows = await live();
    assert.deepEqual(
      rows.map((t) => [t.name, t.budget_category_id]),
      [
        ["COFFEE", null],
        ["COFFEE", food],
        ["GROCER", null],
        ["PAYROLL", rows[3].budget_category_id],
      ],
    );
    assert.notEqual(rows[3].budget_category_id, null);
  });

  test("Apply rules over every unassigned row, read in slices, plans what it planned from the whole list", async () => {
    const account = await manualAccount();
    for (const month of ["2024-01", "2024-02", "2024-03"]) await category(month, "Food");
    await category("2024-02", "Fun");
    await category("2024-03", "Unused");
    await MerchantRule.createForCategoryName("coffee", "Food");
    await MerchantRule.createForCategoryName("kino", "Fun");
    await MerchantRule.createForCategoryName("", "Food");
    // More rows than one slice, many on one date, so that slices end inside
    // a day; assigned, income, transfer and deleted rows are not looked at.
    const names = ["COFFEE", "\u212AINO", "KINO CAFÉ", "GROCER", "coffee kino", null];
    await dbRun(
      `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 15999)
       INSERT INTO transactions (account_id, name, amount, date, budget_category_id, is_income,
         untracked, deleted_at)
       SELECT ?, CASE i % 6 ${names.map((_, k) => `WHEN ${k} THEN ?`).join(" ")} END, 1,
         printf('2024-%02d-%02d', 1 + i % 4, 1 + (i / 4) % 3),
         CASE WHEN i % 11 = 0 THEN 1 END, i % 13 = 0, i % 17 = 0,
         CASE WHEN i % 19 = 0 THEN '2024-05-01' END
       FROM n`,
      [account, ...names],
    );

    const slices = await MerchantRule.planForUnassigned();
    const whole = await MerchantRule.planFor(await Transaction.unassigned());
    const byId = (a, b) => a.id - b.id;
    assert.deepEqual(
      slices.perRule.map(({ rule, count }) => [rule.pattern, count]),
      whole.perRule.map(({ rule, count }) => [rule.pattern, count]),
    );
    assert.deepEqual(slices.assignments.sort(byId), whole.assignments.sort(byId));
    assert.ok((await Transaction.unassignedCount()) > 10000, "several slices");
    assert.deepEqual(
      whole.perRule.map(({ rule }) => rule.pattern),
      ["coffee", "kino"],
    );
  });

  test("bank de-duplication leaves equal imported purchases alone", async () => {
    const account = await manualAccount();
    await importInto(account, JAN);
    await Transaction.deduplicateByNaturalKey();
    assert.equal((await live()).length, 4);
  });
});
