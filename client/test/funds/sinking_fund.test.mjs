import { test } from "node:test";
import assert from "node:assert/strict";
import { freshDatabase } from "../support/fresh.mjs";

test("percent and funded rules as a fund card shows them", async () => {
  const { page } = await freshDatabase();
  const { fundCard } = await page.import("js/mvc/views/sinking_funds/fund_card.js");
  const cases = [
    { goal: 500, saved: 125, bar: "25.0", text: "25% funded", colour: "bg-black" },
    { goal: 500, saved: 500, bar: "100.0", text: "100% funded", colour: "bg-yellow-400" },
    { goal: 500, saved: 900, bar: "100.0", text: "100% funded", colour: "bg-yellow-400" },
    { goal: 1000, saved: 995, bar: "99.5", text: "100% funded", colour: "bg-black" },
    { goal: 0, saved: 300, bar: "0.0", text: "0% funded", colour: "bg-black" },
    // Quotients a hair off in binary: 19.9 / 20 * 100 is 99.49999999999999,
    // and deposits of 0.1 and 0.7 make 0.7999999999999999.
    { goal: 20, saved: 19.9, bar: "99.5", text: "100% funded", colour: "bg-black" },
    { goal: 0.8, saved: 0.1 + 0.7, bar: "100.0", text: "100% funded", colour: "bg-yellow-400" },
  ];
  for (const c of cases) {
    const html = String(
      fundCard({ id: 1, name: "Trip", goal_amount: c.goal, current_amount: c.saved }),
    );
    const label = `goal ${c.goal}, saved ${c.saved}`;
    const bar =
      /role="progressbar"[^>]*>\s*<div class="h-full ([^"]+)" style="width:([\d.]+)%"/.exec(html);
    assert.deepEqual([bar?.[1], bar?.[2]], [c.colour, String(Number(c.bar))], label);
    assert.ok(html.includes(`>${c.text}<`), label);
  }
});

test("a card escapes the name and shows the target month", async () => {
  const { page } = await freshDatabase();
  const { fundCard } = await page.import("js/mvc/views/sinking_funds/fund_card.js");
  const html = String(
    fundCard({
      id: 7,
      name: "<b>Car</b>",
      emoji: "🚗",
      goal_amount: 100,
      current_amount: 0,
      target_date: "2025-03-15",
      notes: "a & b",
    }),
  );
  assert.ok(html.includes('id="sinking_fund_7"'));
  assert.ok(html.includes("&lt;b&gt;Car&lt;/b&gt;") && !html.includes("<b>Car"));
  assert.ok(html.includes("Target: Mar 2025"));
  assert.ok(html.includes("a &amp; b"));
  assert.ok(html.includes('href="/sinking_funds/7/edit"'));
});

test("deposits add in the database and withdrawals stop at 0", async () => {
  const { page, db } = await freshDatabase();
  const { SinkingFund } = await page.import("js/mvc/models/sinking_fund.js");
  const fund = await SinkingFund.create({ user_id: 1, name: "Trip", goal_amount: 500 });
  assert.equal(fund.current_amount, 0);

  await SinkingFund.deposit(fund.id, 50);
  await SinkingFund.deposit(String(fund.id), 25.5);
  assert.equal((await SinkingFund.find(fund.id)).current_amount, 75.5);

  await SinkingFund.withdraw(fund.id, 25.5);
  assert.equal((await SinkingFund.find(fund.id)).current_amount, 50);
  await SinkingFund.withdraw(fund.id, 80);
  const [row] = await db.dbExec("SELECT current_amount FROM sinking_funds WHERE id = ?", [fund.id]);
  assert.equal(row.current_amount, 0);
});
