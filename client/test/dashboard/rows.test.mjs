import { test } from "node:test";
import assert from "node:assert/strict";
import { newPage } from "../support/page.mjs";

const rows = await newPage().import("js/mvc/views/dashboard/rows.js");
const transactionRow = (...args) => String(rows.transactionRow(...args));

test("a recent transaction shows the amount negated, money in green and out in red", () => {
  const cases = [
    { amount: -1000, shown: "+$1,000.00", colour: "text-green-600" },
    { amount: 0, shown: "+$0.00", colour: "text-green-600" },
    { amount: 20.5, shown: "-$20.50", colour: "text-red-600" },
  ];
  for (const c of cases) {
    const html = transactionRow({ id: 1, name: "T", amount: c.amount, date: "2024-12-02" });
    const [, colour, shown] = /font-black (text-\w+-600)">([^<]*)</.exec(html) ?? [];
    assert.deepEqual({ colour, shown }, { colour: c.colour, shown: c.shown }, String(c.amount));
  }
});

test("a recent transaction is labelled with its category or Unassigned, escaped", () => {
  const row = (label, fields = {}) =>
    transactionRow({ id: 1, name: "Name", amount: 5, date: "2024-12-02", ...fields }, label);
  assert.match(row("<Food>"), /Dec 2, 2024 · &lt;Food&gt;</);
  assert.match(row(undefined), /Dec 2, 2024 · Unassigned</);
  assert.match(row(undefined, { merchant_name: "" }), />Name</);
  assert.match(row(undefined, { merchant_name: "Shop & Co" }), />Shop &amp; Co</);
});
