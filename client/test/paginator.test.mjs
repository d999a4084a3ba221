import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { freshDatabase } from "./support/fresh.mjs";
import { hostDouble } from "./support/host-bindings-double.mjs";
import { installDom, uninstallDom } from "./support/dom.mjs";

async function groups(n) {
  const { page, db } = await freshDatabase();
  if (n > 0) {
    await db.dbRun(
      `WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?)
     INSERT INTO category_groups (name, position) SELECT 'g' || i, i FROM k`,
      [n],
    );
  }
  hostDouble.calls = [];
  const { Paginator, watchScrollSentinel } = await page.import("js/mvc/paginator.js");
  const paginator = (bind = []) =>
    new Paginator({
      sql: "SELECT * FROM category_groups WHERE position > ? ORDER BY position",
      countSql: "SELECT COUNT(*) AS n FROM category_groups WHERE position > ?",
      bind: [0, ...bind],
    });
  return { Paginator, watchScrollSentinel, paginator };
}

describe("Paginator", () => {
  test("61 rows come as 30, 30 and 1, then nothing", async () => {
    const { paginator } = await groups(61);
    const pages = paginator();
    const sizes = [];
    for (let i = 0; i < 4; i++) sizes.push((await pages.next()).length);
    assert.deepEqual(sizes, [30, 30, 1, 0]);
    assert.equal(pages.total, 61);
    assert.equal(pages.loaded, 61);
    assert.equal(pages.hasMore, false);
    assert.equal(pages.countLabel, "1–61 of 61");
  });

  test("pages follow the query's order without gaps or repeats", async () => {
    const { paginator } = await groups(61);
    const pages = paginator();
    const seen = [];
    for (let rows = await pages.next(); rows.length; rows = await pages.next()) {
      seen.push(...rows.map((r) => r.position));
    }
    assert.deepEqual(
      seen,
      Array.from({ length: 61 }, (_, i) => i + 1),
    );
  });

  test("counts once, with the first page", async () => {
    const { paginator } = await groups(61);
    const pages = paginator();
    await pages.next();
    await pages.next();
    const counts = hostDouble.calls.filter((c) => c.op === "select" && c.args[0].includes("COUNT"));
    assert.equal(counts.length, 1);
  });

  test("an empty result says No results and stops", async () => {
    const { paginator } = await groups(0);
    const pages = paginator();
    assert.deepEqual(await pages.next(), []);
    assert.equal(pages.hasMore, false);
    assert.equal(pages.countLabel, "No results");
  });

  test("the label groups digits", async () => {
    const { paginator } = await groups(1234);
    const pages = paginator();
    await pages.next();
    await pages.next();
    assert.equal(pages.countLabel, "1–60 of 1,234");
  });

  test("a failed page keeps what was loaded", async () => {
    const { paginator } = await groups(61);
    const pages = paginator();
    await pages.next();
    hostDouble.failNext("select", "disk I/O error");
    await assert.rejects(pages.next(), /disk I\/O error/);
    assert.equal(pages.loaded, 30);
    assert.equal(pages.hasMore, true);
  });

  test("a page's rows are prepared before next answers; a failed preparation fails the page", async () => {
    const { Paginator } = await groups(61);
    const prepared = [];
    let fail = false;
    const pages = new Paginator({
      sql: "SELECT * FROM category_groups ORDER BY position",
      countSql: "SELECT COUNT(*) AS n FROM category_groups",
      prepare: async (rows) => {
        await new Promise((resolve) => setTimeout(resolve, 5));
        if (fail) throw new Error("categories unreadable");
        prepared.push(rows.map((r) => r.position));
      },
    });
    const first = await pages.next();
    assert.deepEqual(prepared, [first.map((r) => r.position)]);
    fail = true;
    await assert.rejects(pages.next(), /categories unreadable/);
    assert.equal(pages.loaded, 30);
    assert.equal(pages.hasMore, true);
    fail = false;
    const third = await pages.next();
    assert.deepEqual(
      prepared.at(-1),
      third.map((r) => r.position),
    );
    assert.deepEqual(
      third.map((r) => r.position),
      [61],
    );
  });
});

describe("watchScrollSentinel", () => {
  test("fires once when the sentinel comes near the viewport", async (t) => {
    t.after(uninstallDom);
    const dom = installDom();
    const { watchScrollSentinel } = await groups(0);
    document.body.innerHTML = `<div id="scroll-sentinel"></div>`;
    let loads = 0;
    const watcher = watchScrollSentinel("scroll-sentinel", async () => loads++);
    assert.equal(watcher.options.rootMargin, "300px");
    const sentinel = document.getElementById("scroll-sentinel");
    dom.intersect(sentinel);
    dom.intersect(sentinel);
    assert.equal(loads, 1);
    assert.equal(
      watchScrollSentinel("missing", async () => loads++),
      null,
    );
  });
});
