// Every built-in page, and every page of the main window's router, loads
// under its content policy without a single violation. Pages added later are
// found by the same listing: every .html file of the staged client and every
// route of the route table.
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { after, before, test } from "node:test";

import { clientDir, waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { currentMonth, stopApp } from "./support/page_helpers.mjs";

const ORIGIN = "quenfold-app://localhost";

let app;
before(async () => {
  app = await startSignedIn();
  const month = `${currentMonth()}-01`;
  // One row of each kind, id 1, so that pages with an id draw real content.
  await app.insert("plaid_items", { user_id: 1, institution_name: "Bank", proxy_external_id: "x" });
  await app.insert("accounts", { plaid_item_id: 1, plaid_account_id: "a", name: "Checking" });
  await app.insert("budgets", { user_id: 1, month });
  await app.insert("category_groups", { name: "Bills", position: 0 });
  await app.insert("budget_categories", {
    budget_id: 1,
    category_group_id: 1,
    name: "Rent",
    planned_amount: 100,
  });
  await app.insert("transactions", {
    account_id: 1,
    name: "Shop",
    amount: 12,
    date: month,
    budget_category_id: 1,
  });
  await app.insert("sinking_funds", { user_id: 1, name: "Trip", goal_amount: 100 });
});
after(() => stopApp(app));

const session = () => app.session;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The violations the page's watch has kept for this window, then forgotten.
async function takeViolations() {
  return session().execute(
    `const list = JSON.parse(sessionStorage.getItem("tvn_policy_violations") || "[]");
     sessionStorage.removeItem("tvn_policy_violations");
     return list;`,
  );
}

async function loaded() {
  await waitFor(() => session().execute("return document.readyState === 'complete'"), {
    message: "the page",
  });
  // Module scripts, remote frames and late loads get their turn.
  await pause(1500);
}

test("the watch sees a violation, so that silence below means none happened", async () => {
  await session().execute(
    `const script = document.createElement("script");
     script.src = "https://scripts.example.invalid/x.js";
     document.head.append(script);`,
  );
  await waitFor(
    async () =>
      (await session().execute("return sessionStorage.getItem('tvn_policy_violations')")) !== null,
    { message: "the deliberate violation" },
  );
  const [violation] = await takeViolations();
  assert.match(violation.directive, /^script-src/);
  assert.match(violation.blocked, /scripts\.example\.invalid/);
});

test("every page of the main window loads without a policy violation", async () => {
  const paths = await session().execute(
    `return import("/js/routes.js").then(({ routes }) => routes.map((r) => r.path));`,
  );
  assert.ok(paths.length > 10, "the route table");
  const found = {};
  // These two call the proxy at once, and the stand-in session here is no
  // real one: the proxy's refusal sends the window to the sign-in page. The
  // billing and bank-linking suites load them against a real sandbox.
  const needsProxy = new Set(["/billing", "/banks/link"]);
  for (const pattern of paths.filter((p) => !needsProxy.has(p))) {
    const path = pattern
      .split("/")
      .map((s) => (s === "N" ? "1" : s === "M" ? currentMonth() : s))
      .join("/");
    await session().execute("import('/js/router.js').then((m) => m.navigate(arguments[0]))", [
      path,
    ]);
    await waitFor(
      () =>
        session().execute(
          "const main = document.getElementById('main-content'); return Boolean(main && main.textContent.trim() && main.textContent.trim() !== 'Loading…')",
        ),
      { message: path },
    );
    await pause(300);
    const violations = await takeViolations();
    if (violations.length) found[path] = violations;
  }
  assert.deepEqual(found, {});
});

test("every built-in document loads without a policy violation", async () => {
  const pages = readdirSync(clientDir, { recursive: true })
    .map(String)
    .filter((name) => name.endsWith(".html"));
  assert.ok(pages.includes("index.html") && pages.includes("auth.html"), pages.join(", "));
  const found = {};
  for (const page of pages) {
    await session().navigate(`${ORIGIN}/${page}`);
    await loaded();
    // A page may have moved on (the sign-in page to the app); its own
    // origin's session storage holds what both pages met.
    const violations = await takeViolations();
    if (violations.length) found[page] = violations;
  }
  assert.deepEqual(found, {});
});
