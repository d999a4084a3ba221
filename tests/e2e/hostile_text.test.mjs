// Hostile text everywhere: every text a user or a bank can set holds one of
// 200+ injection texts (support/hostile_texts.mjs), then every page and every
// dialog is opened. Nothing may run (a canary function the texts call, and
// the content policy's violation reports), and every text must be shown as
// it was stored, allowing only for what HTML itself does to text: NUL
// dropped (or U+FFFD in a field), line breaks as LF (none in a one-line
// field), a lone surrogate as U+FFFD.
//
// Bank texts (institution, accounts, transaction names, merchants, bank
// categories) and the user's texts are written into the database; usage
// entries and saved cards come from a stand-in proxy; statement payees from
// a CSV file chosen on the import page. Then the edit forms are saved as they
// are, and a bank sync from the stand-in proxy stores the bank's texts: both
// must store each text as it was.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { waitFor } from "./support/app.mjs";
import { CANARY, hostileTexts } from "./support/hostile_texts.mjs";
import { currentMonth, stopApp } from "./support/page_helpers.mjs";
import { startSignedIn } from "./support/signed_in.mjs";

const TEXTS = hostileTexts().map((t) => t.text);
const N = TEXTS.length;
const at = (i) => TEXTS[i % N];
const MONTH = currentMonth();

// The rows of each table, in id order (ids start at 1).
const groups = TEXTS.map((name, i) => ({ name, position: i }));
const categories = TEXTS.map((name, i) => ({
  budget_id: 1,
  category_group_id: i + 1,
  name,
  emoji: at(i + 7),
  planned_amount: 10,
}));
const items = TEXTS.map((name, i) => ({
  user_id: 1,
  institution_name: name,
  proxy_external_id: i % 2 ? `ext-${i}` : null,
}));
const accounts = TEXTS.map((name, i) => ({
  plaid_item_id: i + 1,
  plaid_account_id: `acct-${i}`,
  name,
  official_name: at(i + 1),
  mask: at(i + 2),
  account_type: at(i + 3),
  subtype: at(i + 4),
  current_balance: 1,
}));
// Each text once as a name shown alone and once as a merchant; a third of
// them unassigned, a few income.
const transactions = [...TEXTS, ...TEXTS].map((text, i) => ({
  account_id: (i % N) + 1,
  budget_category_id: i % 3 === 0 ? null : (i % N) + 1,
  name: i < N ? text : at(i + 11),
  merchant_name: i < N ? null : text,
  amount: (i % 50) + 1,
  date: `${MONTH}-${String((i % 27) + 1).padStart(2, "0")}`,
  is_income: i % 17 === 5 ? 1 : 0,
  notes: at(i + 5),
  plaid_category: at(i + 6),
}));
const funds = TEXTS.map((name, i) => ({
  user_id: 1,
  name,
  emoji: at(i + 3),
  notes: at(i + 4),
  goal_amount: 100,
}));
const rules = TEXTS.map((pattern, i) => ({ user_id: 1, budget_category_id: i + 1, pattern }));
const usage = TEXTS.map((text, i) => ({
  capability: text,
  provider: at(i + 1),
  status: at(i + 2),
  raw_cost_cents: 1,
  markup_cents: 1,
  total_charged_cents: 2,
  invoked_at: at(i + 3),
}));
const cards = TEXTS.slice(0, 20).map((text, i) => ({
  id: `pm_${i}`,
  brand: text,
  last4: at(i + 1),
  exp_month: at(i + 2),
  exp_year: 2030,
}));

// What the bank sends in a sync: every text as a name, a merchant and in a
// category list.
const bankTransactions = TEXTS.map((text, i) => ({
  plaid_transaction_id: `hostile-${i}`,
  plaid_account_id: "acct-sync",
  amount: i + 1,
  date: `${MONTH}-${String((i % 27) + 1).padStart(2, "0")}`,
  name: text,
  merchant_name: at(i + 1),
  category: [at(i + 2), at(i + 3)],
  pending: false,
}));

// A stand-in proxy that answers the billing page's and the bank sync's calls
// with hostile texts.
function startProxy() {
  const results = {
    sync_transactions: { added: bankTransactions, next_cursor: "after-hostile", has_more: false },
    get_accounts: {
      external_id: "ext-sync",
      accounts: [{ plaid_account_id: "acct-sync", current_balance: 1, available_balance: 1 }],
    },
    get_balance: { balance_dollars: 12.34 },
    get_usage_logs: { total_calls: N, total_charged_dollars: 1.5, logs: usage },
    get_payment_methods: { publishable_key: "pk_test_hostile", payment_methods: cards },
  };
  const server = createServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", req.headers.origin ?? "*");
    res.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept");
    res.setHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    if (req.method === "OPTIONS") return res.writeHead(204).end();
    if (req.url.startsWith("/api/capability/quote")) {
      res.writeHead(200, { "Content-Type": "application/json" });
      return res.end(
        JSON.stringify({
          capability: new URL(req.url, "http://x").searchParams.get("capability"),
          provider: "plaid",
          raw_cost_cents: 0.5,
          markup_cents: 1,
          total_charged_cents: 1.5,
          balance_cents: 1000,
        }),
      );
    }
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      let capability = "";
      try {
        capability = JSON.parse(body).capability;
      } catch {}
      const result = results[capability];
      res.writeHead(result ? 200 : 404, { "Content-Type": "application/json" });
      res.end(
        JSON.stringify(
          result ? { status: "success", ...result } : { error: "no", code: "not_found" },
        ),
      );
    });
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({ server, url: `http://127.0.0.1:${server.address().port}` }),
    ),
  );
}

let app;
let proxy;
before(async () => {
  proxy = await startProxy();
  app = await startSignedIn();
  await app.sql("INSERT INTO budgets (user_id, month) VALUES (1, ?)", [`${MONTH}-01`]);
  for (const [table, rows] of [
    ["category_groups", groups],
    ["budget_categories", categories],
    ["plaid_items", items],
    ["accounts", accounts],
    ["transactions", transactions],
    ["sinking_funds", funds],
    ["merchant_rules", rules],
  ]) {
    await insertRows(table, rows);
  }
  await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [proxy.url]);
  await app.session.execute(
    `window[arguments[0]] = (id) => (window.__hostileRuns ||= []).push([id, location.pathname]);`,
    [CANARY],
  );
});
after(async () => {
  await stopApp(app);
  proxy?.server.close();
});

// Many rows per statement, well below SQLite's limit on bound values.
async function insertRows(table, rows) {
  const columns = Object.keys(rows[0]);
  const per = Math.floor(2000 / columns.length);
  for (let start = 0; start < rows.length; start += per) {
    const chunk = rows.slice(start, start + per);
    const tuple = `(${columns.map(() => "?").join(", ")})`;
    await app.sql(
      `INSERT INTO ${table} (${columns.join(", ")}) VALUES ${chunk.map(() => tuple).join(", ")}`,
      chunk.flatMap((row) => columns.map((c) => row[c])),
    );
  }
}

// How a stored text may legitimately look in the page: in element text and
// in a field's value.
function renderings(text) {
  const shapes = [text, text.toWellFormed()].flatMap((t) => {
    const base = t.replace(/\r\n?/g, "\n");
    return [base.replaceAll("\0", ""), base.replaceAll("\0", "\uFFFD")];
  });
  return [...shapes, ...shapes.map((s) => s.replace(/[\n\r]/g, ""))];
}

// Everything the window shows as text: the document's text and the values
// of its fields, and what ran or was blocked so far.
async function look() {
  return app.session.execute(
    `
    const fields = [...document.querySelectorAll("input, textarea, select")].map((el) => el.value);
    const violations = JSON.parse(sessionStorage.getItem("tvn_policy_violations") || "[]");
    sessionStorage.removeItem("tvn_policy_violations");
    return {
      text: document.body.textContent + "\\u0001" + fields.join("\\u0001"),
      runs: window.__hostileRuns ?? [],
      canary: typeof window[arguments[0]],
      violations,
    };`,
    [CANARY],
  );
}

const found = { pages: [], dialogs: [], missing: {}, runs: [], violations: [] };

// Records what the window shows now under `name`; `expected` are the texts
// it must show.
async function sweep(name, expected = []) {
  const seen = await look();
  assert.equal(seen.canary, "function", `${name}: the window was reloaded`);
  const missing = [...new Set(expected)].filter(
    (text) => !renderings(text).some((shape) => seen.text.includes(shape)),
  );
  if (missing.length) found.missing[name] = missing.map((t) => JSON.stringify(t).slice(0, 80));
  found.runs = seen.runs;
  for (const v of seen.violations) found.violations.push({ name, ...v });
}

// Each drawn element carrying `attribute` (a record id) must show the texts
// `textsOf(id)` gives for its record.
async function rows(name, attribute, textsOf) {
  const drawn = await app.session.execute(
    `return [...document.querySelectorAll("[" + arguments[0] + "]")].map((el) => [
      el.getAttribute(arguments[0]),
      el.textContent + "\\u0001" + [...el.querySelectorAll("input, select, textarea")].map((f) => f.value).join("\\u0001"),
    ]);`,
    [attribute],
  );
  assert.ok(drawn.length > 0, `${name}: no [${attribute}]`);
  const missing = drawn.flatMap(([id, text]) =>
    textsOf(Number(id)).filter((t) => !renderings(t).some((shape) => text.includes(shape))),
  );
  if (missing.length) found.missing[name] = missing.map((t) => JSON.stringify(t).slice(0, 80));
}

async function page(path, selector, expected) {
  await app.session.execute("document.getElementById('main-content').replaceChildren();");
  await app.go(path);
  await app.waitFor(selector);
  found.pages.push(path);
  await sweep(path, expected);
}

async function dialog(name, open, expected) {
  await open();
  await app.waitFor("#modal [role=dialog]");
  found.dialogs.push(name);
  await sweep(name, expected);
  // Closed without its close button, whose page change would race the next.
  await app.session.execute("document.getElementById('modal').replaceChildren()");
}

// A delete's question, as the native dialog shows it, answered "no".
async function question(name, click, expected) {
  await click();
  const text = await waitFor(() => app.session.alertText().catch(() => null), {
    message: `${name}: the question`,
  });
  await app.session.dismissAlert();
  found.dialogs.push(name);
  if (!renderings(expected).some((shape) => text.includes(shape))) {
    found.missing[name] = [JSON.stringify(expected).slice(0, 80)];
  }
}

const click = (selector) => async () => {
  const el = await app.waitFor(selector);
  await app.session.execute("arguments[0].scrollIntoView(); arguments[0].click();", [el]);
};

test("no stored text runs on any page or dialog, and each is shown as stored", async () => {
  const groupNames = groups.map((g) => g.name);
  const categoryNames = categories.map((c) => c.name);
  const shownTitle = (t) => t.merchant_name || t.name;

  const transaction = (id) => transactions[id - 1];
  await page("/", "#main-content section, #main-content h1", []);
  await rows("/ categories", "data-dashboard-category", (id) => [categories[id - 1].name]);
  await rows("/ transactions", "data-dashboard-transaction", (id) => [shownTitle(transaction(id))]);
  await rows("/ accounts", "data-dashboard-account", (id) => [
    accounts[id - 1].name,
    items[id - 1].institution_name,
  ]);
  await rows("/ funds", "data-dashboard-fund", (id) => [funds[id - 1].name]);
  await page(`/budgets/${MONTH}`, "[id^=budget_category_]", [...categoryNames, ...groupNames]);
  // The drawer of a category's transactions, under its row.
  await click("#budget_category_2 [data-action*='toggleTransactions']")();
  await app.waitFor("#budget_category_2 [data-budget-category-target=drawer][data-filled='1']");
  found.dialogs.push("category drawer");
  await sweep("category drawer", [shownTitle(transactions[1])]);
  await dialog(
    "income",
    click("#income-modal-btn"),
    transactions.filter((t) => t.is_income).map(shownTitle),
  );
  await dialog(
    "new category",
    () => app.go(`/budget_categories/new?budget_id=1&category_group_id=3`),
    groupNames,
  );
  // Copying the month's categories to the next draws the next month's budget.
  await page(
    `/budget_categories/copy_from?month=${currentMonth(1)}&from_month=${MONTH}`,
    "[id^=budget_category_]",
    categoryNames,
  );
  await page("/budget_categories/2/edit", "#edit-category-form", [
    categories[1].name,
    categories[1].emoji,
  ]);
  await question("delete category", click("#delete-category-btn"), categories[1].name);
  await page("/budget_categories/2", "#main-content > *", [categories[1].name]);

  await page("/category_groups/5/edit", "#edit-group-form", [groups[4].name]);
  await question("delete group", click("#delete-group-btn"), groups[4].name);
  await dialog("new group", () => app.go("/category_groups/new"), []);

  await page("/accounts", "[data-disconnect]", [
    ...accounts.map((a) => a.name),
    ...items.map((i) => i.institution_name),
  ]);
  await question(
    "disconnect",
    click("[data-disconnect][data-plaid-item-id='1']"),
    items[0].institution_name,
  );
  await dialog("sync from date", click("[data-action*='plaid-sync#openSyncFromDate']"), []);
  await page("/accounts/2", "[data-disconnect]", []);
  await page("/transactions?account_id=2", "#transactions-list > *", [
    transactions[1].name,
    transactions[N + 1].merchant_name,
  ]);

  await page("/transactions", "#transactions-list > *", []);
  await rows("/transactions", "data-transaction-assign-id-value", (id) => [
    shownTitle(transaction(id)),
    accounts[transaction(id).account_id - 1].name,
  ]);
  await dialog("move date", click("[data-action='click->transaction-edit-date#open']"), []);
  await page("/transactions/unassigned", "#apply-rules", []);
  await dialog("apply rules", click("#apply-rules"), []);
  await page("/transactions/new", "#new-transaction-form", [
    ...accounts.map((a) => a.name),
    ...categoryNames,
  ]);
  await dialog("split", () => app.go("/transactions/2/splits/new"), [shownTitle(transactions[1])]);

  await page("/sinking_funds", "[id^=sinking_fund_]", [
    ...funds.map((f) => f.name),
    ...funds.map((f) => f.notes),
  ]);
  await page("/sinking_funds/3", "#main-content > *", [funds[2].name, funds[2].notes]);
  await page("/sinking_funds/3/edit", "#edit-fund-form", [funds[2].name, funds[2].notes]);
  await question("delete fund", click("#delete-fund-btn"), funds[2].name);
  await page("/sinking_funds/new", "#main-content form", []);

  await page(
    "/merchant_rules",
    "[data-delete-rule]",
    rules.map((r) => r.pattern),
  );
  await question("delete rule", click("[data-delete-rule='1']"), rules[0].pattern);
  await page("/merchant_rules/4/edit", "#merchant-rule-form", [rules[3].pattern]);
  await page("/merchant_rules/new", "#merchant-rule-form", categoryNames);

  await page("/reports", "#report-net-worth", []);
  await page("/data", "#data-file-input", []);
  await page("/billing", "#billing-balance", []);
  await waitFor(
    () => app.session.execute("return !document.body.textContent.includes('Loading…')"),
    {
      message: "the usage table",
    },
  );
  await sweep("/billing usage", [
    ...usage.flatMap((u) => [u.capability, u.provider, u.status]),
    cards[0].last4,
    cards[0].exp_month,
  ]);

  // Statement payees: a CSV file of them, on the import page's review and
  // then in the transactions it writes.
  const csv = join(app.dirs.home, "hostile.csv");
  const quote = (s) => `"${s.replaceAll('"', '""')}"`;
  // A file holds bytes: no lone surrogates; NUL and blank payees are no rows.
  const payees = TEXTS.filter((t) => t.toWellFormed() === t && !t.includes("\0") && t.trim());
  const day = (i) => `2024-01-${String((i % 27) + 1).padStart(2, "0")}`;
  writeFileSync(
    csv,
    ["Date,Description,Amount", ...payees.map((p, i) => `${day(i)},${quote(p)},1.00`)].join("\n"),
  );
  await page("/imports/new", "#import-file-input", []);
  await app.session.type(await app.waitFor("#import-file-input"), csv);
  await app.waitFor("#import-counts");
  await sweep("/imports/new review", []);
  const previewNames = await app.session.execute(
    "return [...document.querySelectorAll('#import-preview-rows td:nth-child(2)')].map((td) => td.textContent)",
  );
  assert.equal(previewNames.length, 20);
  const readable = new Set(payees.flatMap((p) => [p, p.trim()]));
  const misread = previewNames.filter((name) => !readable.has(name));
  if (misread.length)
    found.missing["import review"] = misread.map((t) => JSON.stringify(t).slice(0, 80));
  const [{ last }] = await app.sql("SELECT MAX(id) AS last FROM transactions");
  await app.session.execute(
    `const target = document.querySelector("[name=target]");
     target.value = "1";
     target.dispatchEvent(new Event("change", { bubbles: true }));`,
  );
  // The review is drawn again for the account chosen; the button acts once
  // it is.
  const importedCount = async () =>
    (await app.sql("SELECT COUNT(*) AS n FROM transactions WHERE id > ?", [last]))[0].n;
  await waitFor(
    async () => {
      if (
        await app.session.execute(
          "return document.getElementById('import-status')?.textContent === ''",
        )
      ) {
        await app.session.execute("document.getElementById('import-submit')?.click()");
      }
      return (await importedCount()) === payees.length;
    },
    { message: "the imported rows", timeout: 60000 },
  );
  const imported = (
    await app.sql("SELECT name FROM transactions WHERE id > ? ORDER BY date, id", [last])
  ).map((r) => r.name);
  const changed = imported.filter((name) => !readable.has(name));
  if (changed.length)
    found.missing["imported payees"] = changed.map((t) => JSON.stringify(t).slice(0, 80));
  await sweep("import done");

  console.log(
    `hostile texts: ${N} texts; ${found.pages.length} pages, ${found.dialogs.length} dialogs;` +
      ` ${found.runs.length} ran, ${found.violations.length} policy violations`,
  );
  assert.deepEqual(found.runs, [], "texts that ran");
  assert.deepEqual(found.violations, [], "content-policy violations");
  assert.deepEqual(found.missing, {}, "texts not shown as stored");
});

test("an edit form saved unchanged stores its record's texts as they were", async () => {
  // The texts that stress how a form carries a value: quotes and entities,
  // closing tags, line breaks and blanks, NUL, bidi and long text, and the
  // like; the first stored text of each kind.
  const kinds = [
    /&/,
    /"/,
    /'/,
    /<\/textarea>/i,
    /\n/,
    /\t/,
    /^\s|\s$/,
    /\0/,
    /\\/,
    /\u202E/,
    /\uFFFD/,
    /^[^]{5000,}$/,
    /\u{1F4A9}/u,
    /\u200B/,
    /\$\{/,
    /<!--/,
    /`/,
  ];
  const picked = [...new Set(kinds.map((kind) => TEXTS.findIndex((t) => kind.test(t))))];
  assert.ok(!picked.includes(-1));
  const texts = picked.map((index) => TEXTS[index]);
  // A program of its own with just these rows, so that the page each save
  // goes on to draws quickly. One program runs at a time.
  await stopApp(app);
  app = await startSignedIn();
  await app.sql("INSERT INTO budgets (user_id, month) VALUES (1, ?)", [`${MONTH}-01`]);
  await insertRows(
    "category_groups",
    texts.map((name) => ({ name })),
  );
  await insertRows(
    "budget_categories",
    texts.map((name, i) => ({ budget_id: 1, category_group_id: i + 1, name, emoji: name })),
  );
  await insertRows(
    "sinking_funds",
    texts.map((name) => ({ user_id: 1, name, emoji: name, notes: name })),
  );
  await insertRows(
    "merchant_rules",
    texts.map((pattern, i) => ({ user_id: 1, budget_category_id: i + 1, pattern })),
  );
  const forms = [
    ["/sinking_funds/ID/edit", "#edit-fund-form", "sinking_funds", ["name", "emoji", "notes"]],
    ["/budget_categories/ID/edit", "#edit-category-form", "budget_categories", ["name", "emoji"]],
    ["/category_groups/ID/edit", "#edit-group-form", "category_groups", ["name"]],
    ["/merchant_rules/ID/edit", "#merchant-rule-form", "merchant_rules", ["pattern"]],
  ];
  const jobs = forms.flatMap(([path, form, table, columns]) =>
    texts.map((_, i) => ({
      path: path.replace("ID", i + 1),
      form,
      select: `SELECT ${columns.join(", ")}, updated_at FROM ${table} WHERE id = ${i + 1}`,
    })),
  );
  // In the page, one after the other: open the form, submit it as it is,
  // wait for the row's new updated_at and the page the save goes on to.
  const saved = [];
  for (const job of jobs) {
    saved.push(
      await app.session.execute(
        `return (async (job) => {
          const [{ navigate }, h] = await Promise.all([import("/js/router.js"), import("/js/host-bindings.js")]);
          const db = await h.SqlDatabase.load("sqlite:quenfold.db");
          const until = async (what, check) => {
            for (let i = 0; i < 400; i++) {
              const value = await check();
              if (value) return value;
              await new Promise((resolve) => setTimeout(resolve, 20));
            }
            throw new Error("timed out waiting for " + what);
          };
          const [before] = await db.select(job.select, []);
          document.getElementById("main-content").replaceChildren();
          navigate(job.path);
          const button = await until(job.path, () => document.querySelector(job.form + " button[type=submit]"));
          button.form.requestSubmit();
          const [after] = await until("the save of " + job.path, async () => {
            const rows = await db.select(job.select, []);
            return rows[0].updated_at !== before.updated_at && rows;
          });
          // The save goes on to another page; the next form waits for it.
          await until("the page after " + job.path, () =>
            location.pathname !== job.path &&
            !document.querySelector(job.form) &&
            document.getElementById("main-content").childElementCount > 0);
          return [job.select, before, after];
        })(arguments[0]);`,
        [job],
      ),
    );
  }
  const changed = [];
  for (const [select, before, after] of saved) {
    for (const column of Object.keys(before).filter((c) => c !== "updated_at")) {
      const was = before[column];
      const now = after[column];
      // A field may trim its text, and one of a single line holds no line break.
      const fine =
        was === null
          ? now === null
          : renderings(was).some((shape) => [shape, shape.trim()].includes(now));
      if (!fine) {
        changed.push(
          `${select} ${column}: ${JSON.stringify(was).slice(0, 60)} → ${JSON.stringify(now).slice(0, 60)}`,
        );
      }
    }
  }
  console.log(
    `hostile texts: ${picked.length} texts saved again through ${forms.length} edit forms`,
  );
  assert.deepEqual(changed, []);
});

test("bank texts arrive through a sync as the bank sent them, and nothing runs", async () => {
  // One program runs at a time (a second start hands over to the first).
  await stopApp(app);
  app = null;
  const bank = await startSignedIn();
  try {
    await bank.insert("plaid_items", {
      user_id: 1,
      institution_name: "Hostile Bank",
      proxy_external_id: "ext-sync",
    });
    await bank.insert("accounts", {
      plaid_item_id: 1,
      plaid_account_id: "acct-sync",
      name: "Main",
    });
    const { session } = bank;
    await session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [proxy.url]);
    await bank.go("/accounts");
    await bank.waitFor("[data-controller=plaid-sync]");
    await session.execute(
      "window.__beforeSync = true; [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Sync All').click();",
    );
    await session.click(await bank.waitFor("[data-capability-confirm] [data-answer=confirm]"));
    // The sync ends by loading the client afresh.
    await waitFor(() => session.execute("return !window.__beforeSync && location.pathname"), {
      timeout: 60000,
      message: "the load after the sync",
    });
    await bank.waitFor("#main-content > *");
    const stored = await bank.sql(
      "SELECT plaid_transaction_id AS id, name, merchant_name, plaid_category FROM transactions",
    );
    assert.equal(stored.length, bankTransactions.length);
    const sent = new Map(bankTransactions.map((t) => [t.plaid_transaction_id, t]));
    // Stored as sent; a lone surrogate, which UTF-8 cannot hold, as U+FFFD.
    const asStored = (text) => (text === "" ? null : text.toWellFormed());
    const changed = stored.filter((row) => {
      const t = sent.get(row.id);
      return (
        row.name !== asStored(t.name) ||
        row.merchant_name !== asStored(t.merchant_name) ||
        row.plaid_category !== asStored(t.category.join(", "))
      );
    });
    assert.deepEqual(
      changed.map((row) => row.id),
      [],
      "bank texts stored otherwise than sent",
    );
    const violations = await session.execute(
      "return JSON.parse(sessionStorage.getItem('tvn_policy_violations') || '[]')",
    );
    assert.deepEqual(violations, []);
  } finally {
    await stopApp(bank);
  }
});
