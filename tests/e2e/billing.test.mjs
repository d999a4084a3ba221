// The billing page with the real program and a sandbox proxy of the test's
// own: development credits, then card payments through the sandbox's card
// processor stand-in, whose card field is a frame of the sandbox's origin.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { sandboxMissing, startSandbox } from "../../client/test/proxy/support/sandbox.mjs";
import { BUILTIN_ORIGIN, makeDirs, sleep, startApp, waitFor } from "./support/app.mjs";
import { textOf } from "./support/page_helpers.mjs";
import { invokeAs, signUp } from "./support/sandbox_account.mjs";

// A new account at the sandbox: its tokens, and a helper to call it directly.
async function register(sandbox) {
  const { token, refresh_token: refreshToken } = await signUp(sandbox);
  const invoke = (capability, payload) => invokeAs(sandbox, token, capability, payload);
  return { token, refreshToken, invoke };
}

// The program signed in to `sandbox` with the account's tokens, on the
// billing page.
async function openBilling(sandbox, account) {
  const dirs = makeDirs();
  mkdirSync(dirs.appData, { recursive: true });
  writeFileSync(
    join(dirs.appData, "auth.json"),
    JSON.stringify({ tvn_token: account.token, tvn_refresh_token: account.refreshToken }),
  );
  const app = await startApp({ dirs });
  const { session } = app;
  await waitFor(() => session.execute("return Boolean(document.getElementById('main-content'))"), {
    message: "the shell",
  });
  await session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [sandbox.baseUrl]);
  await session.execute("import('/js/router.js').then((m) => m.navigate('/billing'))");
  await waitFor(
    () => session.execute("return Boolean(document.getElementById('billing-balance'))"),
    {
      message: "the billing page",
    },
  );
  return app;
}

const shown = (app, id) =>
  app.session.execute(
    "const el = document.getElementById(arguments[0]); return Boolean(el) && !el.classList.contains('hidden');",
    [id],
  );

async function until(app, selector, expected) {
  await waitFor(async () => (await textOf(app, selector)) === expected, {
    message: `${selector} to read ${expected}`,
    timeout: 30000,
  });
}

async function setAmount(app, dollars) {
  const field = await app.session.find("#billing-amount");
  await app.session.clear(field);
  await app.session.type(field, dollars);
}

async function answerDialog(app, answer) {
  const button = await waitFor(
    async () => (await app.session.findAll(`[data-capability-confirm] [data-answer=${answer}]`))[0],
    { message: `the dialog's ${answer} button` },
  );
  await app.session.click(button);
}

// How many requests of `path` the sandbox has logged, once its log has
// caught up with the requests already answered.
async function settledCount(sandbox, path) {
  await sleep(300);
  return sandbox.requests(path);
}

async function click(app, selector) {
  await app.session.click(await app.session.find(selector));
}

describe("billing with development credits", { skip: sandboxMissing }, () => {
  let sandbox;
  let account;
  let app;
  before(async () => {
    sandbox = await startSandbox();
    account = await register(sandbox);
    // Two paid calls before the page opens: 30 cents each.
    for (const publicToken of ["public-sandbox-billing-1", "public-sandbox-billing-2"]) {
      const result = await account.invoke("exchange_token", { public_token: publicToken });
      assert.equal(result.status, "success");
    }
    app = await openBilling(sandbox, account);
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  test("the cost confirmation is served the same under /js/ and /assets/", async () => {
    const copies = await app.session.evaluate(
      "Promise.all(['/js/capability_confirm.js', '/assets/capability_confirm.js'].map((path) => fetch(path).then((r) => r.ok && r.text())))",
    );
    assert.equal(copies.ok, true, copies.error);
    assert.ok(copies.value[0].includes("export async function confirmCapability"));
    assert.equal(copies.value[1], copies.value[0]);
  });

  test("the page shows the balance and the paid calls made before", async () => {
    await until(app, "#billing-balance", "$4.40");
    assert.equal(await textOf(app, "#billing-balance-note"), "Dev credits — no real charges");
    assert.equal(await shown(app, "billing-dev-credits"), true);
    assert.equal(await shown(app, "billing-saved-card"), false);
    assert.equal(await shown(app, "billing-new-card"), false);
    assert.equal(await textOf(app, "[data-billing-target=totalCalls]"), "2");
    assert.equal(await textOf(app, "[data-billing-target=totalSpent]"), "$0.6000");
    const rows = await app.session.execute(
      "return [...document.querySelectorAll('[data-billing-target=usageRows] tr')].map((tr) => [...tr.children].slice(0, 6).map((td) => td.textContent.trim()))",
    );
    assert.deepEqual(rows, [
      ["exchange_token", "plaid", "$0.2500", "$0.0500", "$0.3000", "success"],
      ["exchange_token", "plaid", "$0.2500", "$0.0500", "$0.3000", "success"],
    ]);
  });

  test("development credits raise the balance; Refresh reloads all three sections", async () => {
    await setAmount(app, "10");
    await click(app, "#billing-dev-credits button[type=submit]");
    await until(app, "#billing-balance", "$14.40");
    assert.equal(await textOf(app, "#billing-status"), "");
    assert.equal(
      await app.session.property(await app.session.find("#billing-amount"), "value"),
      "",
    );
    assert.equal((await account.invoke("get_balance")).balance_cents, 1440);

    // A paid call made elsewhere shows after "Refresh".
    await account.invoke("exchange_token", { public_token: "public-sandbox-billing-3" });
    const before = await settledCount(sandbox, "/api/capability");
    await click(app, '[data-action="click->billing#refresh"]');
    await until(app, "[data-billing-target=totalCalls]", "3");
    await until(app, "[data-billing-target=totalSpent]", "$0.9000");
    await until(app, "#billing-balance", "$14.10");
    assert.equal(await settledCount(sandbox, "/api/capability"), before + 3);
    assert.equal(await shown(app, "billing-dev-credits"), true);
  });

  test("an amount of no cents sends nothing", async () => {
    const before = await settledCount(sandbox, "/api/capability");
    await setAmount(app, "0.004");
    await click(app, "#billing-dev-credits button[type=submit]");
    await until(app, "#billing-status", "Enter an amount");
    assert.equal(await settledCount(sandbox, "/api/capability"), before);
  });

  test("Sign out ends the session and shows the sign-in page", async () => {
    await click(app, '[data-action="click->billing#signOut"]');
    await waitFor(async () => (await app.session.url()) === `${BUILTIN_ORIGIN}/auth.html`, {
      message: "the sign-in page",
    });
    await app.waitForPage();
    assert.equal(sandbox.requests("/api/auth/logout"), 1);
    const stored = JSON.parse(app.readAppDataFile("auth.json").toString("utf8"));
    assert.equal(stored.tvn_token, "");
    assert.equal(stored.tvn_refresh_token, "");
    const webStorage = await app.session.execute(
      "return [localStorage.getItem('tvn_token'), localStorage.getItem('tvn_user'), localStorage.getItem('tvn_base_url')]",
    );
    assert.deepEqual(webStorage, [null, null, sandbox.baseUrl]);
    // The revoked session no longer renews.
    const renewed = await fetch(`${sandbox.baseUrl}/api/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refresh_token: account.refreshToken }),
    });
    assert.equal(renewed.status, 401);
  });
});

describe("billing with card payments", { skip: sandboxMissing }, () => {
  let sandbox;
  let account;
  let app;
  before(async () => {
    sandbox = await startSandbox({ args: ["--card-payments"] });
    account = await register(sandbox);
    app = await openBilling(sandbox, account);
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  // Types the card into the card field's frame; the page itself never has it.
  async function enterCard(number, expiry = "12/30") {
    const { session } = app;
    const frame = await session.find("#stripe-card-element iframe");
    await session.switchToFrame(frame);
    try {
      await waitFor(
        () =>
          session.execute(
            "return location.pathname === '/v3/card-field.html' && document.readyState === 'complete'",
          ),
        { message: "the card field's frame" },
      );
      for (const [selector, text] of [
        ["[autocomplete=cc-number]", number],
        ["[autocomplete=cc-exp]", expiry],
        ["[autocomplete=cc-csc]", "123"],
        ["[autocomplete=postal-code]", "10115"],
      ]) {
        const input = await session.find(selector);
        await session.click(input);
        await session.clear(input);
        await session.type(input, text);
      }
    } finally {
      await session.switchToFrame(null);
    }
  }

  test("with no saved card the card field is a frame of the sandbox", async () => {
    await until(app, "#billing-balance", "$5.00");
    await waitFor(() => shown(app, "billing-new-card"), { message: "the new-card section" });
    assert.equal(await shown(app, "billing-saved-card"), false);
    assert.equal(await shown(app, "billing-dev-credits"), false);
    assert.equal(await textOf(app, "#billing-balance-note"), "");
    const src = await app.session.attribute(
      await app.session.find("#stripe-card-element iframe"),
      "src",
    );
    assert.ok(src.startsWith(`${sandbox.baseUrl}/v3/card-field.html`), src);
    const pageSees = await app.session.execute(
      "return document.querySelectorAll('[autocomplete^=cc-]').length",
    );
    assert.equal(pageSees, 0, "no card input in the program's page");
  });

  test("Cancel in the confirmation sends nothing", async () => {
    const before = await settledCount(sandbox, "/api/capability");
    await setAmount(app, "25");
    await click(app, '[data-action="click->billing#topUpNewCard"]');
    const title = await waitFor(
      () =>
        app.session.execute(
          "return document.querySelector('[data-capability-confirm] h2')?.textContent",
        ),
      { message: "the dialog" },
    );
    assert.equal(title, "Add $25.00 to your balance?");
    await answerDialog(app, "cancel");
    await waitFor(
      async () => (await app.session.findAll("[data-capability-confirm]")).length === 0,
      {
        message: "the dialog to go",
      },
    );
    assert.equal(await settledCount(sandbox, "/api/capability"), before);
  });

  test("a declined card changes nothing", async () => {
    await enterCard("4000 0000 0000 0002");
    await setAmount(app, "25");
    await click(app, '[data-action="click->billing#topUpNewCard"]');
    await answerDialog(app, "confirm");
    await until(app, "#billing-status", "Payment failed: Your card was declined.");
    assert.equal(await textOf(app, "#billing-balance"), "$5.00");
    assert.equal((await account.invoke("get_balance")).balance_cents, 500);
    assert.equal(await shown(app, "billing-new-card"), true);
  });

  test("a new card credits the balance once and becomes the saved card", async () => {
    await enterCard("4242 4242 4242 4242");
    await setAmount(app, "25");
    await click(app, '[data-action="click->billing#topUpNewCard"]');
    await answerDialog(app, "confirm");
    await until(app, "#billing-status", "$25.00 added successfully!");
    await until(app, "#billing-balance", "$30.00");
    await waitFor(() => shown(app, "billing-saved-card"), { message: "the saved card" });
    assert.equal(await shown(app, "billing-new-card"), false);
    const label = await app.session.execute(
      "return document.querySelector('[data-billing-target=savedLabel]').textContent",
    );
    assert.equal(label, "Visa ••••4242  12/2030");
    assert.equal((await account.invoke("get_balance")).balance_cents, 3000);
  });

  test("the saved card tops up again", async () => {
    await setAmount(app, "10");
    await click(app, '[data-action="click->billing#topUpSaved"]');
    await answerDialog(app, "confirm");
    await until(app, "#billing-status", "$10.00 added successfully!");
    await until(app, "#billing-balance", "$40.00");
    assert.equal((await account.invoke("get_balance")).balance_cents, 4000);
  });

  test("a card that asks for authentication is charged only once the cardholder completes it", async () => {
    const { session } = app;
    await click(app, '[data-action="click->billing#showNewCardForm"]');
    await waitFor(() => shown(app, "billing-new-card"), { message: "the card field" });
    assert.equal(await shown(app, "billing-saved-card"), false);

    for (const answer of ["fail", "complete"]) {
      await enterCard("4000 0027 6000 3184");
      await setAmount(app, "5");
      await click(app, '[data-action="click->billing#topUpNewCard"]');
      await answerDialog(app, "confirm");
      const challenge = await waitFor(
        async () => (await session.findAll('iframe[title="Payment authentication"]'))[0],
        { message: "the authentication challenge" },
      );
      await session.switchToFrame(challenge);
      try {
        const button = await waitFor(async () => (await session.findAll(`#${answer}`))[0], {
          message: `the challenge's ${answer} button`,
        });
        await session.click(button);
      } finally {
        await session.switchToFrame(null);
      }
      if (answer === "fail") {
        await until(
          app,
          "#billing-status",
          "Payment failed: We are unable to authenticate your payment method. Please choose a different payment method and try again.",
        );
        assert.equal((await account.invoke("get_balance")).balance_cents, 4000);
      }
    }
    await until(app, "#billing-status", "$5.00 added successfully!");
    await until(app, "#billing-balance", "$45.00");
    assert.equal((await session.findAll('iframe[title="Payment authentication"]')).length, 0);
    assert.equal((await account.invoke("get_balance")).balance_cents, 4500);
  });
});
