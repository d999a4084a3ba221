import { test } from "node:test";
import assert from "node:assert/strict";
import { freshDatabase } from "../support/fresh.mjs";

const NOW = Date.parse("2024-12-20T12:00:00Z"); // merchant cutoff 2024-11-20

// A database with two months of budgets and the transactions given as
// [date, amount, category key or null, fields...]; categories "Food" exist in
// both November and December, "Rent" only in December.
async function fixture(rows) {
  const { page, db } = await freshDatabase();
  const { dbRun, dbExec } = db;
  await dbRun("INSERT INTO category_groups (name) VALUES ('Home')");
  await dbRun("INSERT INTO budgets (user_id, month) VALUES (1, '2024-11-01'), (1, '2024-12-01')");
  await dbRun(
    `INSERT INTO budget_categories (budget_id, category_group_id, name) VALUES
       (1, 1, 'Food'), (2, 1, 'Food'), (2, 1, 'Rent')`,
  );
  const category = { novFood: 1, decFood: 2, rent: 3, gone: 99 };
  for (const [date, amount, cat, extra = {}] of rows) {
    const fields = {
      account_id: 1,
      date,
      amount,
      budget_category_id: cat ? category[cat] : null,
      name: "tx",
      merchant_name: null,
      ...extra,
    };
    const cols = Object.keys(fields);
    await dbRun(
      `INSERT INTO transactions (${cols.join(", ")}) VALUES (${cols.map(() => "?").join(", ")})`,
      Object.values(fields),
    );
  }
  const report = await page.import("js/mvc/models/spending_report.js");
  return { report, dbRun, dbExec };
}

test("spending by category: absolute amounts, shared names, splits and first occurrence", async () => {
  const { report, dbRun } = await fixture([
    ["2024-12-03", 30, "rent"],
    ["2024-12-05", 20, "decFood"],
    ["2024-12-06", -40, "decFood"], // refund adds 40
    ["2024-12-07", 15, "novFood"], // November's Food shares the key
    ["2024-12-08", 100, null], // split: no category of its own
    ["2024-12-09", 5, "gone"], // category deleted: Unassigned
    ["2024-12-31", 1, "rent"],
    ["2025-01-01", 500, "rent"], // next month
    ["2024-11-30", 500, "rent"], // previous month
  ]);
  await dbRun(
    "INSERT INTO transaction_splits (transaction_id, budget_category_id, amount) VALUES (5, 2, 60), (5, 3, 40)",
  );
  assert.deepEqual(await report.spendingByCategory(["2024-12-01", "2025-01-01"]), [
    { name: "Rent", total: 31 },
    { name: "Food", total: 75 },
    { name: "Unassigned", total: 105 },
  ]);
  assert.deepEqual(await report.spendingByCategory(["2024-10-01", "2024-11-01"]), []);
});

test("trend covers six months across a year boundary with zeros", async () => {
  const { report } = await fixture([
    ["2023-09-30", 1000, null],
    ["2023-10-01", 10, null],
    ["2024-01-15", -20, "rent"],
    ["2024-01-31", 5, null],
    ["2024-03-31", 7, null],
    ["2024-04-01", 1000, null],
  ]);
  assert.deepEqual(await report.monthlyTrend("2024-03"), [
    { month: "2023-10", total: 10 },
    { month: "2023-11", total: 0 },
    { month: "2023-12", total: 0 },
    { month: "2024-01", total: 25 },
    { month: "2024-02", total: 0 },
    { month: "2024-03", total: 7 },
  ]);
  assert.deepEqual(
    (await report.monthlyTrend("2024-12")).map((t) => t.month),
    ["2024-07", "2024-08", "2024-09", "2024-10", "2024-11", "2024-12"],
  );
});

test("top merchants: last 30 days in UTC, ties in first order, at most eight", async () => {
  const m = (name, date, amount, extra = {}) => [
    date,
    amount,
    null,
    { merchant_name: name, ...extra },
  ];
  const { report } = await fixture([
    m("Old", "2024-11-19", 900), // before the cutoff
    m("Edge", "2024-11-20", 4), // on the cutoff
    m("B", "2024-12-01", 50),
    m("A", "2024-12-02", 50), // tie with B: B occurred first
    m("Future", "2025-06-01", 70),
    m("", "2024-12-03", 60, { name: "Named" }), // empty merchant falls back to the name
    m(null, "2024-12-03", 5, { name: "" }), // neither: Unknown
    m("C", "2024-12-04", 8),
    m("D", "2024-12-04", 7),
    m("F", "2024-12-04", 2), // ninth
    m("A", "2024-12-05", -10), // refund raises A to 60
  ]);
  const cutoff = report.merchantCutoff(NOW);
  assert.equal(cutoff, "2024-11-20");
  assert.deepEqual(await report.topMerchants(cutoff), [
    { name: "Future", total: 70 },
    { name: "A", total: 60 },
    { name: "Named", total: 60 },
    { name: "B", total: 50 },
    { name: "C", total: 8 },
    { name: "D", total: 7 },
    { name: "Unknown", total: 5 },
    { name: "Edge", total: 4 },
  ]);
});

test("income, transfers and deleted transactions count nowhere", async () => {
  const { report } = await fixture([
    ["2024-12-10", 10, "rent", { merchant_name: "Shop" }],
    ["2024-12-10", -3000, null, { is_income: 1, merchant_name: "Employer" }],
    ["2024-12-10", 400, "rent", { untracked: 1, merchant_name: "Savings" }],
    ["2024-12-10", 99, "rent", { deleted_at: "2024-12-11T00:00:00.000Z", merchant_name: "Gone" }],
    ["2024-12-11", 5, null, { pending: 1, merchant_name: "Shop" }], // pending counts
  ]);
  const figures = await report.spendingReport("2024-12", NOW);
  assert.deepEqual(figures.byCategory, [
    { name: "Rent", total: 10 },
    { name: "Unassigned", total: 5 },
  ]);
  assert.equal(figures.trend.at(-1).total, 15);
  assert.deepEqual(figures.merchants, [{ name: "Shop", total: 15 }]);
});

test("net worth counts depository and credit accounts under an institution", async () => {
  const cases = [
    { depository: 1000, credit: 300, worth: 700 },
    { depository: 300, credit: 1000, worth: -700 },
  ];
  for (const c of cases) {
    const { report, dbRun } = await fixture([]);
    await dbRun("INSERT INTO plaid_items (user_id, institution_name) VALUES (1, 'Bank')");
    await dbRun(
      `INSERT INTO accounts (plaid_item_id, plaid_account_id, account_type, current_balance) VALUES
         (1, 'a', 'depository', ?), (1, 'b', 'credit', ?), (1, 'c', 'depository', NULL),
         (1, 'cash', 'cash', 50), (1, 'd', 'investment', 70), (42, 'orphan', 'depository', 5000)`,
      [c.depository, c.credit],
    );
    assert.deepEqual(await report.netWorth(), {
      assets: c.depository,
      liabilities: c.credit,
      netWorth: c.worth,
    });
  }
});

// The figures computed the plain way, over every spending row read once,
// as the page would without summing in the database.
function referenceReport(rows, accounts, month, cutoff) {
  const { start, end, months } = (() => {
    const [y, m] = month.split("-").map(Number);
    const at = (offset) => {
      const d = new Date(Date.UTC(y, m - 1 + offset, 1));
      return `${d.getUTCFullYear()}-${String(d.getUTCMonth() + 1).padStart(2, "0")}`;
    };
    return { start: `${month}-01`, end: `${at(1)}-01`, months: [-5, -4, -3, -2, -1, 0].map(at) };
  })();
  const byCategory = new Map();
  const trend = new Map(months.map((k) => [k, 0]));
  const merchants = new Map();
  for (const t of rows) {
    const abs = Math.abs(t.amount);
    if (t.date >= start && t.date < end) {
      const key = t.category_name ?? "Unassigned";
      byCategory.set(key, (byCategory.get(key) ?? 0) + abs);
    }
    const k = t.date.slice(0, 7);
    if (trend.has(k)) trend.set(k, trend.get(k) + abs);
    if (t.date >= cutoff) {
      const key = t.merchant_name || t.name || "Unknown";
      merchants.set(key, (merchants.get(key) ?? 0) + abs);
    }
  }
  const sum = (type) =>
    accounts
      .filter((a) => a.account_type === type)
      .reduce((s, a) => s + (a.current_balance ?? 0), 0);
  return {
    byCategory: [...byCategory].map(([name, total]) => ({ name, total })),
    trend: [...trend].map(([m, total]) => ({ month: m, total })),
    merchants: [...merchants]
      .map(([name, total]) => ({ name, total }))
      .sort((a, b) => b.total - a.total)
      .slice(0, 8),
    assets: sum("depository"),
    liabilities: sum("credit"),
  };
}

test("summing in the database gives the figures of the plain computation", async () => {
  let seed = 7;
  const random = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  const pick = (list) => list[Math.floor(random() * list.length)];
  const dates = [
    "2024-06-30",
    "2024-07-01",
    "2024-09-15",
    "2024-11-20",
    "2024-11-19",
    "2024-12-01",
    "2024-12-31",
    "2025-01-01",
    "2025-02-10",
    "2023-12-31",
  ];
  const rows = [];
  for (let i = 0; i < 400; i++) {
    rows.push([
      pick(dates),
      Math.round((random() - 0.3) * 400) / 4,
      pick(["novFood", "decFood", "rent", "gone", null, null]),
      {
        merchant_name: pick(["Shop", "Cafe", "", null, "Bar", "Gym", "Zoo", "Inn", "Spa", "Pub"]),
        name: pick(["x", "", null, "Rent"]),
        is_income: random() < 0.1 ? 1 : 0,
        untracked: random() < 0.1 ? 1 : 0,
        deleted_at: random() < 0.1 ? "2024-12-01T00:00:00.000Z" : null,
      },
    ]);
  }
  const { report, dbExec, dbRun } = await fixture(rows);
  await dbRun("INSERT INTO plaid_items (user_id, institution_name) VALUES (1, 'Bank')");
  await dbRun(
    `INSERT INTO accounts (plaid_item_id, plaid_account_id, account_type, current_balance) VALUES
       (1, 'a', 'depository', 12.5), (1, 'b', 'credit', 3.25), (1, 'c', 'depository', NULL), (2, 'd', 'credit', 9)`,
  );
  const spending = await dbExec(
    `SELECT t.*, c.name AS category_name FROM transactions t
       LEFT JOIN budget_categories c ON c.id = t.budget_category_id
      WHERE t.deleted_at IS NULL AND t.is_income = 0 AND t.untracked = 0 ORDER BY t.id`,
  );
  const accounts = await dbExec(
    "SELECT a.* FROM accounts a JOIN plaid_items p ON p.id = a.plaid_item_id",
  );
  for (const month of ["2024-12", "2024-11", "2025-01"]) {
    const got = await report.spendingReport(month, NOW);
    const want = referenceReport(spending, accounts, month, report.merchantCutoff(NOW));
    assert.deepEqual(
      { ...got, month: undefined, netWorth: undefined },
      { ...want, month: undefined, netWorth: undefined },
      month,
    );
    assert.equal(got.netWorth, want.assets - want.liabilities);
  }
});
