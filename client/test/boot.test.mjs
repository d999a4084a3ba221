import { describe, test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { installDom, settle, uninstallDom } from "./support/dom.mjs";
import { hostDouble } from "./support/host-bindings-double.mjs";
import { newPage } from "./support/page.mjs";

const base64url = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
const token = (exp) => `${base64url({ alg: "none" })}.${base64url({ exp, actor_id: 7 })}.sig`;
const inAnHour = () => Math.floor(Date.now() / 1000) + 3600;

function signIn(accessToken = token(inAnHour())) {
  writeFileSync(join(hostDouble.dir, "auth.json"), JSON.stringify({ tvn_token: accessToken }));
}

let dom;
let warnings;

async function boot(t, { url = "http://app.test/", desktop = true } = {}) {
  dom = installDom({ url });
  if (desktop) window.__quenfoldHost = {};
  t.mock.method(console, "info", () => {});
  warnings = t.mock.method(console, "warn", () => {});
  const { boot } = await newPage().import("js/boot.js");
  await boot();
  // The first page draws once its controller's module has loaded; give it
  // time on a busy machine.
  const drawing = () => document.getElementById("main-content")?.textContent.trim() === "Loading…";
  for (let i = 0; i < 1000 && drawing(); i++) await settle(10);
  await settle(10);
}

const navLabels = (selector) => [...document.querySelectorAll(selector)].map((a) => a.textContent);

describe("boot", () => {
  beforeEach(() => hostDouble.reset());
  afterEach(uninstallDom);

  test("a fresh start creates the database and draws the shell", async (t) => {
    signIn();
    await boot(t);
    assert.ok(existsSync(join(hostDouble.dir, "quenfold.db")));
    const labels = [
      "Dashboard",
      "Budget",
      "Transactions",
      "Accounts",
      "Sinking Funds",
      "Reports",
      "Billing",
      "Data",
    ];
    assert.deepEqual(navLabels("#app-nav .md\\:flex a"), labels);
    assert.deepEqual(navLabels("[data-nav-target=menu] a"), labels);
    for (const id of ["flash-container", "main-content", "modal"]) {
      assert.ok(document.getElementById(id), id);
    }
    assert.deepEqual(navLabels("footer a"), ["Terms of Service", "Privacy Policy"]);
    // The root is the dashboard, which on a fresh database has no budget yet.
    assert.match(
      document.getElementById("main-content").textContent,
      /No budget set up for this month yet\./,
    );
    assert.equal(dom.navigations.length, 0);
  });

  const failures = [
    [
      "the database cannot be opened",
      () => hostDouble.failNext("sql.load", "unable to open database file"),
    ],
    [
      "a migration fails",
      () =>
        writeFileSync(
          join(hostDouble.dir, "quenfold.db"),
          new TextEncoder().encode("garbage ".repeat(100)),
        ),
    ],
  ];
  for (const [label, arrange] of failures) {
    test(`when ${label} only the red message shows`, async (t) => {
      signIn();
      arrange();
      await boot(t);
      const body = document.body;
      assert.equal(body.children.length, 1);
      const p = body.firstElementChild;
      assert.equal(p.tagName, "P");
      assert.equal(p.getAttribute("style"), "padding:2rem;font-family:monospace;color:red;");
      assert.match(p.textContent, /^DB init failed: .+/);
      assert.equal(document.getElementById("app-nav"), null);
    });
  }

  test("without a valid access token the window goes to the sign-in page", async (t) => {
    signIn(token(Math.floor(Date.now() / 1000)));
    await boot(t, { url: "http://app.test/budgets" });
    assert.equal(dom.navigations.length, 1);
    assert.equal(document.body.innerHTML, "");
    assert.ok(hostDouble.calls.some((c) => c.op === "exists" && c.args[0].endsWith("auth.json")));
  });

  test("under /auth.html the restore and the gate are skipped", async (t) => {
    await boot(t, { url: "http://app.test/auth.html" });
    assert.equal(dom.navigations.length, 0);
    assert.ok(document.getElementById("app-nav"));
    assert.ok(!hostDouble.calls.some((c) => c.op === "exists" && c.args[0].endsWith("auth.json")));
  });

  test("outside the desktop host there is no gate", async (t) => {
    await boot(t, { desktop: false });
    assert.equal(dom.navigations.length, 0);
    assert.ok(document.getElementById("app-nav"));
  });

  test("a failing deep-link receiver is only a warning", async (t) => {
    signIn();
    hostDouble.failNext("onOpenUrl", "deep links unavailable");
    await boot(t);
    // The receiver starts beside boot; give it time on a busy machine.
    const warned = () => warnings.mock.calls.some((c) => c.arguments[0] === "[application]");
    for (const end = Date.now() + 10_000; !warned() && Date.now() < end;) await settle(10);
    const [tag, text] = warnings.mock.calls
      .map((c) => c.arguments)
      .find((a) => a[0] === "[application]");
    assert.equal(tag, "[application]");
    assert.equal(text, "plaid deep-link init failed:");
    assert.ok(document.getElementById("app-nav"));
  });

  test("a launch deep link is stored once the database is ready, and the router shows the accounts", async (t) => {
    signIn();
    const data = base64url({
      external_id: "ext-1",
      institution_name: "Larkspur Community Bank",
      accounts: [{ plaid_account_id: "a1", name: "Checking", current_balance: 5 }],
    });
    hostDouble.launchDeepLink = `quenfold://plaid-link-success?data=${data}`;
    await boot(t);
    const stored = () => /Larkspur/.test(document.body.textContent);
    for (const end = Date.now() + 10_000; !stored() && Date.now() < end;) await settle(10);
    assert.equal(window.location.pathname, "/accounts");
    assert.match(document.getElementById("main-content").textContent, /Larkspur Community Bank/);
    assert.equal(warnings.mock.calls.length, 0);
  });

  test("☰ shows and hides the small-screen menu", async (t) => {
    signIn();
    await boot(t);
    const menu = document.querySelector("[data-nav-target=menu]");
    const button = document.querySelector("button[aria-label=Menu]");
    assert.equal(button.textContent, "☰");
    assert.ok(menu.classList.contains("hidden"));
    button.click();
    assert.ok(!menu.classList.contains("hidden"));
    button.click();
    assert.ok(menu.classList.contains("hidden"));
  });
});
