import { test } from "node:test";
import assert from "node:assert/strict";
import { newPage } from "../support/page.mjs";

const { transactionRow } = await newPage().import(
  "js/mvc/views/budget_categories/transaction_row.js",
);

test("a category's transaction shows its amount negated, zero as +$0.00 in green", () => {
  const cases = [
    { amount: -1000, shown: "+$1,000.00", colour: "text-green-600" },
    { amount: 0, shown: "+$0.00", colour: "text-green-600" },
    { amount: 20.5, shown: "-$20.50", colour: "text-red-600" },
  ];
  for (const c of cases) {
    const html = transactionRow({ id: 1, name: "T", amount: c.amount, date: "2024-12-02" });
    const [, colour, shown] = /font-bold (text-\w+-600)">([^<]*)</.exec(html) ?? [];
    assert.deepEqual({ colour, shown }, { colour: c.colour, shown: c.shown }, String(c.amount));
  }
});
