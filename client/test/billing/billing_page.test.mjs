// The billing page against a scripted proxy and a stand-in of the card
// processor's script.
import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { openApp, settle, text } from "../pages/app.mjs";
import { reply, scriptFetch, jwt, inAnHour } from "../proxy/support/fakes.mjs";
import { amountToCents, cardLabel } from "../../public/js/billing/billing_texts.js";

const BASE = "http://proxy.test";
const KEY = "pk_test_sandbox_page";
const VISA = { is_default: true, brand: "visa", last4: "4242", exp_month: 3, exp_year: 2030 };
const MASTERCARD = {
  is_default: false,
  brand: "mastercard",
  last4: "4444",
  exp_month: 12,
  exp_year: 2031,
};

let app;
let proxy;
// Installed as the processor's script by the next openBilling; null: none.
let nextProcessor = null;
afterEach(() => {
  proxy?.restore();
  app?.close();
  proxy = app = null;
});

// A proxy whose capabilities answer from `answers`: a body, a function of the
// payload returning a body or a Response, or a Response.
function scriptProxy(answers) {
  proxy = scriptFetch(async ({ path, body }) => {
    if (path === "/api/auth/logout") return reply(200, { message: "Signed out" });
    if (path !== "/api/capability") return reply(404, { error: "Not found" });
    const answer = answers[body.capability];
    if (answer === undefined) return reply(404, { error: `no ${body.capability}` });
    const value = typeof answer === "function" ? await answer(body.payload) : answer;
    return value instanceof Response ? value : reply(200, value);
  });
  proxy.calls = (capability) =>
    proxy.requests.filter((r) => r.body?.capability === capability).map((r) => r.body.payload);
  return proxy;
}

function usage(logs = [], extra = {}) {
  return { total_calls: logs.length, total_charged_dollars: 0, logs, ...extra };
}

// A stand-in of the processor's script: records what the page does with it.
function fakeProcessor(
  confirm = async () => ({ paymentIntent: { id: "pi_1", status: "succeeded" } }),
) {
  const seen = { keys: [], fields: [], mounts: [], confirms: [] };
  nextProcessor = (key) => {
    seen.keys.push(key);
    return {
      elements: () => ({
        create(type, options) {
          const field = { type, options, mount: (selector) => seen.mounts.push(selector) };
          seen.fields.push(field);
          return field;
        },
      }),
      confirmCardPayment: async (secret, data) => {
        seen.confirms.push({ secret, data });
        return confirm(secret, data);
      },
    };
  };
  return seen;
}

// `setUp` runs in the fresh window before the page is drawn.
async function openBilling(setUp = () => {}) {
  app = await openApp("/signed-in");
  if (nextProcessor) window.Stripe = nextProcessor;
  setUp();
  localStorage.setItem("tvn_base_url", BASE);
  localStorage.setItem("tvn_token", jwt({ actor_id: 7, exp: inAnHour() }));
  localStorage.setItem("tvn_refresh_token", "refresh-1");
  localStorage.setItem("tvn_user", '{"id":7}');
  app.navigate("/billing");
  await app.until(() => document.querySelector("[data-controller=billing]"));
  return app;
}

const $ = (selector) => document.querySelector(selector);
const target = (name) => $(`[data-billing-target=${name}]`);
const shown = (name) => !target(name).classList.contains("hidden");
const balance = () => target("balance").textContent;
const status = () => target("status").textContent;
const until = (probe, what) => app.until(probe, what);

function setAmount(value) {
  target("amount").value = value;
}

async function answerDialog(answer) {
  const button = await until(
    () => $(`[data-capability-confirm] [data-answer=${answer}]`),
    "the dialog",
  );
  button.click();
}

test("amounts turn into whole cents; anything else is no amount", () => {
  const cases = [
    ["19.99", 1999],
    ["10", 1000],
    ["0.015", 2],
    ["1.23456", 123],
    ["1000", 100000],
    ["", null],
    ["   ", null],
    ["0", null],
    ["0.004", null],
    ["-5", null],
    ["abc", null],
    ["1e400", null],
    ["1e300", null],
  ];
  for (const [typed, cents] of cases) assert.equal(amountToCents(typed), cents, `"${typed}"`);
  assert.equal(cardLabel(VISA), "Visa ••••4242  3/2030");
});

test("without a card processor the page offers development credits", async () => {
  const processor = fakeProcessor();
  scriptProxy({
    get_balance: { balance_dollars: 5 },
    get_usage_logs: usage(),
    // Saved cards without a key still mean no card payments.
    get_payment_methods: { has_saved_method: true, payment_methods: [VISA] },
    add_credits: ({ amount_cents }) =>
      amount_cents === 1999
        ? { credited_cents: 1999, balance_dollars: 24.99 }
        : reply(422, {
            error: "Amount must be between $0.01 and $1,000.00.",
            code: "invalid_amount",
          }),
  });
  await openBilling();
  await until(() => balance() === "$5.00", "the balance");
  assert.equal(target("note").textContent, "Dev credits — no real charges");
  assert.deepEqual(["devSection", "savedSection", "newCardSection"].map(shown), [
    true,
    false,
    false,
  ]);
  assert.deepEqual(processor.keys, [], "the processor is never asked");

  setAmount("19.99");
  target("devSection").requestSubmit();
  assert.equal(status(), "Adding…");
  assert.equal(target("action").disabled, true);
  await until(() => balance() === "$24.99", "the new balance");
  assert.deepEqual(proxy.calls("add_credits"), [{ amount_cents: 1999 }]);
  assert.equal($("[data-capability-confirm]"), null, "no confirmation for free credits");
  assert.equal(target("amount").value, "");
  assert.equal(status(), "");
  await until(() => proxy.calls("get_usage_logs").length === 2, "the usage reload");

  setAmount("5000");
  target("devSection").requestSubmit();
  await until(() => status().startsWith("Failed: "), "the failure");
  assert.equal(status(), "Failed: Amount must be between $0.01 and $1,000.00.");
  assert.ok(target("status").classList.contains("text-red-600"));
  assert.equal(balance(), "$24.99");
  assert.equal(target("action").disabled, false);
});

test("an amount that gives no cents is refused before anything is sent", async () => {
  fakeProcessor();
  scriptProxy({
    get_balance: { balance_dollars: 5 },
    get_usage_logs: usage(),
    get_payment_methods: { publishable_key: KEY, has_saved_method: true, payment_methods: [VISA] },
  });
  await openBilling();
  await until(() => shown("savedSection"), "the saved card");
  const sent = proxy.requests.length;
  for (const amount of ["", "0", "-5", "0.004"]) {
    for (const press of [
      () => $('[data-action="click->billing#topUpSaved"]').click(),
      () => target("devSection").requestSubmit(),
    ]) {
      target("status").textContent = "";
      setAmount(amount);
      press();
      await settle();
      assert.equal(status(), "Enter an amount", `"${amount}"`);
      assert.ok(target("status").classList.contains("text-red-600"));
    }
  }
  assert.equal($("[data-capability-confirm]"), null);
  assert.equal(proxy.requests.length, sent);
});

test("a saved card is shown and charged after the user confirms", async () => {
  fakeProcessor();
  let methods = {
    publishable_key: KEY,
    has_saved_method: true,
    payment_methods: [MASTERCARD, VISA],
  };
  let balanceDollars = 5;
  scriptProxy({
    get_balance: () => ({ balance_dollars: balanceDollars }),
    get_usage_logs: usage(),
    get_payment_methods: () => methods,
    create_payment_intent_saved: ({ amount_cents }) => {
      balanceDollars += amount_cents / 100;
      return { balance_dollars: balanceDollars };
    },
  });
  await openBilling();
  await until(() => shown("savedSection"), "the saved card");
  assert.equal(target("savedLabel").textContent, "Visa ••••4242  3/2030", "the default card");
  assert.equal(target("note").textContent, "");
  assert.deepEqual(["devSection", "newCardSection"].map(shown), [false, false]);

  setAmount("10");
  $('[data-action="click->billing#topUpSaved"]').click();
  await until(() => $("[data-capability-confirm]"), "the dialog");
  assert.equal($("[data-capability-confirm] [data-answer=confirm]").textContent, "Pay $10.00");
  await answerDialog("cancel");
  await settle();
  assert.deepEqual(proxy.calls("create_payment_intent_saved"), []);

  $('[data-action="click->billing#topUpSaved"]').click();
  $('[data-action="click->billing#topUpSaved"]').click();
  await answerDialog("confirm");
  await until(() => status() === "$10.00 added successfully!", "the success line");
  assert.equal(balance(), "$15.00");
  assert.deepEqual(proxy.calls("create_payment_intent_saved"), [{ amount_cents: 1000 }]);
  assert.equal(document.querySelectorAll("[data-capability-confirm]").length, 0);
  await until(() => proxy.calls("get_usage_logs").length === 2, "the usage reload");

  // No card marked as the default: the first one is shown.
  methods = {
    publishable_key: KEY,
    has_saved_method: true,
    payment_methods: [MASTERCARD, { ...VISA, is_default: false }],
  };
  $('[data-action="click->billing#refresh"]').click();
  await until(
    () => target("savedLabel").textContent === "Mastercard ••••4444  12/2031",
    "the first card",
  );
});

test("a new card is confirmed with the processor, credited once, and then saved", async () => {
  const processor = fakeProcessor();
  let saved = [];
  let balanceDollars = 5;
  scriptProxy({
    get_balance: () => ({ balance_dollars: balanceDollars }),
    get_usage_logs: usage(),
    get_payment_methods: () => ({
      publishable_key: KEY,
      has_saved_method: saved.length > 0,
      payment_methods: saved,
    }),
    create_payment_intent: ({ amount_cents }) => ({ client_secret: `pi_1_secret_${amount_cents}` }),
    add_credits: ({ amount_cents }) => {
      balanceDollars += amount_cents / 100;
      saved = [VISA];
      return { balance_dollars: balanceDollars };
    },
  });
  await openBilling();
  await until(() => shown("newCardSection"), "the card field");
  assert.deepEqual(processor.keys, [KEY]);
  assert.equal(processor.fields.length, 1);
  assert.equal(processor.fields[0].type, "card");
  assert.deepEqual(processor.fields[0].options, {
    style: {
      base: { fontFamily: "monospace", fontSize: "14px", color: "#000" },
      invalid: { color: "#dc2626" },
    },
  });
  assert.deepEqual(processor.mounts, ["#stripe-card-element"]);
  assert.deepEqual(["devSection", "savedSection"].map(shown), [false, false]);

  setAmount("25");
  $('[data-action="click->billing#topUpNewCard"]').click();
  await answerDialog("confirm");
  await until(() => shown("savedSection"), "the switch to the saved card");
  assert.deepEqual(proxy.calls("create_payment_intent"), [{ amount_cents: 2500 }]);
  assert.equal(processor.confirms.length, 1);
  assert.equal(processor.confirms[0].secret, "pi_1_secret_2500");
  assert.equal(processor.confirms[0].data.payment_method.card, processor.fields[0]);
  assert.deepEqual(proxy.calls("add_credits"), [{ amount_cents: 2500, payment_intent_id: "pi_1" }]);
  assert.equal(status(), "$25.00 added successfully!");
  assert.equal(balance(), "$30.00");
  assert.equal(shown("newCardSection"), false);
  assert.equal(target("savedLabel").textContent, "Visa ••••4242  3/2030");

  // "Use different card" reuses the one card field of the page.
  $('[data-action="click->billing#showNewCardForm"]').click();
  await until(() => shown("newCardSection"), "the card field again");
  assert.equal(shown("savedSection"), false);
  assert.equal(processor.keys.length, 1);
  assert.equal(processor.fields.length, 1);
});

test("payment failures say what went wrong and credit nothing", async () => {
  const cases = [
    {
      name: "declined card",
      processor: async () => ({ error: { message: "Your card was declined." } }),
      expected: "Payment failed: Your card was declined.",
    },
    {
      name: "beta code",
      intent: () => reply(403, { error: "Top-ups are closed", code: "beta_mode" }),
      expected: "Top-ups are not available yet — contact us for beta access.",
    },
    {
      name: "beta in the message",
      intent: () => reply(403, { error: "Card top-ups are in private beta" }),
      expected: "Top-ups are not available yet — contact us for beta access.",
    },
    {
      name: "amount above the limit",
      intent: () =>
        reply(422, {
          error: "Amount must be between $0.01 and $1,000.00.",
          code: "invalid_amount",
        }),
      expected: "Payment failed: Amount must be between $0.01 and $1,000.00.",
    },
    {
      name: "answer that is not JSON",
      intent: () => new Response("<html>Bad gateway</html>", { status: 200 }),
      expected: "Payment failed: The proxy's answer (status 200) is not valid JSON.",
    },
    {
      name: "answer without a client secret",
      intent: () => ({}),
      expected: "Payment failed: The proxy did not open a payment.",
    },
    {
      name: "no answer in time",
      intent: () => new Promise(() => {}),
      expected: "Payment failed: The proxy did not answer in time.",
    },
  ];
  for (const { name, processor, intent, expected } of cases) {
    fakeProcessor(processor);
    scriptProxy({
      get_balance: { balance_dollars: 5 },
      get_usage_logs: usage(),
      get_payment_methods: { publishable_key: KEY, has_saved_method: false, payment_methods: [] },
      create_payment_intent: intent ?? { client_secret: "pi_9_secret_x" },
      add_credits: { balance_dollars: 99 },
    });
    await openBilling();
    $("[data-controller=billing]").dataset.billingTimeoutValue = "50";
    await until(() => shown("newCardSection"), "the card field");
    setAmount("10");
    $('[data-action="click->billing#topUpNewCard"]').click();
    await answerDialog("confirm");
    await until(
      () => target("action").disabled === false && status() === expected,
      `${name}: ${expected}`,
    );
    assert.ok(target("status").classList.contains("text-red-600"), name);
    assert.deepEqual(proxy.calls("add_credits"), [], name);
    assert.equal(balance(), "$5.00", name);
    proxy.restore();
    app.close();
  }
  app = null;
});

test("a credit whose answer was lost is asked again and never counted twice", async () => {
  fakeProcessor();
  const outcomes = [];
  let credited = 0;
  scriptProxy({
    get_balance: () => ({ balance_dollars: 5 + credited / 100 }),
    get_usage_logs: usage(),
    get_payment_methods: { publishable_key: KEY, has_saved_method: false, payment_methods: [] },
    create_payment_intent: { client_secret: "pi_1_secret_x" },
    add_credits: ({ amount_cents }) => {
      const outcome = outcomes.shift() ?? "credit";
      if (outcome === "lost") {
        credited += amount_cents;
        throw new TypeError("Failed to fetch");
      }
      if (outcome === "fault") return reply(500, { error: "Internal server error" });
      if (credited > 0)
        return reply(409, { error: "Already credited", code: "payment_already_credited" });
      credited += amount_cents;
      return { balance_dollars: 5 + credited / 100 };
    },
  });
  await openBilling();
  await until(() => shown("newCardSection"), "the card field");

  // The first answer is lost after the proxy credited: the repeat is refused
  // as already credited, which means done.
  outcomes.push("lost");
  setAmount("10");
  $('[data-action="click->billing#topUpNewCard"]').click();
  await answerDialog("confirm");
  await until(() => status() === "$10.00 added successfully!", "the success line");
  assert.equal(proxy.calls("add_credits").length, 2);
  assert.equal(credited, 1000);
  await until(() => balance() === "$15.00", "the refreshed balance");

  // The proxy keeps failing: the user hears the card was charged, and the
  // next refresh credits the payment.
  credited = 0;
  outcomes.push("fault", "fault", "fault");
  setAmount("20");
  $('[data-action="click->billing#topUpNewCard"]').click();
  await answerDialog("confirm");
  await until(
    () => status().startsWith("Your card was charged"),
    "the charged-but-not-credited line",
  );
  assert.match(status(), /Internal server error/);
  assert.equal(proxy.calls("add_credits").length, 5);
  $('[data-action="click->billing#refresh"]').click();
  await until(() => balance() === "$25.00", "the credit on refresh");
  assert.equal(status(), "$20.00 added successfully!");
  assert.deepEqual(proxy.calls("add_credits").at(-1), {
    amount_cents: 2000,
    payment_intent_id: "pi_1",
  });
});

test("the usage table shows the proxy's texts as text, wide and narrow", async () => {
  fakeProcessor();
  const logs = [
    {
      capability: "<img src=x onerror=alert(1)>",
      provider: "<b>plaid</b>",
      raw_cost_cents: 0.3,
      markup_cents: 0.2,
      total_charged_cents: 0.5,
      status: "<i>failed</i>",
    },
    {
      capability: "sync_transactions",
      raw_cost_cents: 0.5,
      markup_cents: 1,
      total_charged_cents: 1.5,
      status: "success",
      invoked_at: "2024-03-15T12:01:00.000Z",
    },
  ];
  scriptProxy({
    get_balance: { balance_dollars: 4.695 },
    get_usage_logs: usage(logs, { total_calls: 12345, total_charged_dollars: 1.5 }),
    get_payment_methods: {},
  });
  await openBilling();
  await until(() => target("usageRows").querySelectorAll("tr").length === 2, "the rows");
  assert.equal(balance(), "$4.70");
  assert.equal(target("totalCalls").textContent, (12345).toLocaleString());
  assert.equal(target("totalSpent").textContent, "$1.5000");

  const [first, second] = [...target("usageRows").querySelectorAll("tr")].map((tr) =>
    [...tr.children].map((td) => td.textContent.trim()),
  );
  assert.deepEqual(first, [
    "<img src=x onerror=alert(1)>",
    "<b>plaid</b>",
    "$0.0030",
    "$0.0020",
    "$0.0050",
    "<i>failed</i>",
    "—",
  ]);
  const date = new Date("2024-03-15T12:01:00.000Z").toLocaleString(undefined, {
    month: "short",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });
  assert.deepEqual(second, [
    "sync_transactions",
    "—",
    "$0.0050",
    "$0.0100",
    "$0.0150",
    "success",
    date,
  ]);
  for (const list of [target("usageRows"), target("usageCards")]) {
    assert.equal(list.querySelector("img, b, i"), null, "no markup from the proxy");
  }
  assert.ok(target("usageRows").querySelector("tr:last-child .text-green-600"));
  assert.ok(target("usageRows").querySelector("tr:first-child .text-red-600"));

  const cards = [...target("usageCards").children].map(text);
  assert.equal(cards.length, 2);
  assert.equal(
    cards[0],
    "<img src=x onerror=alert(1)> $0.0050 <b>plaid</b> · $0.0030 + $0.0020 <i>failed</i> —",
  );
  assert.equal(cards[1], `sync_transactions $0.0150 — · $0.0050 + $0.0100 success ${date}`);

  const headers = [...document.querySelectorAll("thead th")].map((th) => th.textContent);
  assert.deepEqual(headers, [
    "Capability",
    "Provider",
    "Provider Fee",
    "Service Fee",
    "Total",
    "Status",
    "Date",
  ]);
});

test("no paid calls yet; a failed refresh shows Error; Refresh reloads all three", async () => {
  fakeProcessor();
  let failing = true;
  scriptProxy({
    get_balance: { balance_dollars: 0 },
    get_usage_logs: () =>
      failing
        ? reply(500, { error: "Internal server error" })
        : { total_calls: 0, total_charged_dollars: 0 },
    get_payment_methods: {},
  });
  const errors = [];
  const originalError = console.error;
  console.error = (...args) => errors.push(args.join(" "));
  try {
    await openBilling();
    await until(() => balance() === "Error", "the error");
    assert.ok(errors.some((line) => line.startsWith("[billing]")));
    assert.equal(target("totalCalls").textContent, "—");

    failing = false;
    $('[data-action="click->billing#refresh"]').click();
    await until(() => balance() === "$0.00", "the balance");
    for (const capability of ["get_balance", "get_usage_logs", "get_payment_methods"]) {
      assert.equal(proxy.calls(capability).length, 2, capability);
    }
    assert.deepEqual(proxy.calls("get_usage_logs")[1], { limit: 50 });
    assert.equal(target("totalSpent").textContent, "$0.0000");
    const row = target("usageRows").querySelector("td");
    assert.equal(row.textContent, "No paid calls yet");
    assert.equal(row.colSpan, 7);
    assert.equal(text(target("usageCards")), "No paid calls yet");
  } finally {
    console.error = originalError;
  }
});

test("a card script that cannot load leaves Error, and a later refresh tries again", async () => {
  nextProcessor = null;
  const scripts = [];
  scriptProxy({
    get_balance: { balance_dollars: 5 },
    get_usage_logs: usage(),
    get_payment_methods: { publishable_key: KEY, payment_methods: [] },
  });
  const originalError = console.error;
  console.error = () => {};
  try {
    await openBilling(() => {
      new MutationObserver((records) => {
        for (const node of records.flatMap((record) => [...record.addedNodes])) {
          if (node.tagName !== "SCRIPT") continue;
          scripts.push(node.src);
          setTimeout(() => node.dispatchEvent(new Event("error")));
        }
      }).observe(document.documentElement, { childList: true, subtree: true });
    });
    await until(() => balance() === "Error", "the error");
    assert.deepEqual(scripts, [`${BASE}/v3/`]);
    assert.equal(document.querySelectorAll("script").length, 0, "the failed script is removed");
    $('[data-action="click->billing#refresh"]').click();
    await until(() => scripts.length === 2, "a second try");
  } finally {
    console.error = originalError;
  }
});

test("Sign out ends the session at the proxy and leaves for the sign-in page", async () => {
  fakeProcessor();
  scriptProxy({
    get_balance: { balance_dollars: 5 },
    get_usage_logs: usage(),
    get_payment_methods: {},
  });
  await openBilling();
  await until(() => balance() === "$5.00", "the balance");
  const token = localStorage.getItem("tvn_token");
  target("signOut").click();
  await until(() => app.dom.navigations.length === 1, "the sign-in page");
  const [logout] = proxy.to("/api/auth/logout");
  assert.deepEqual(logout.body, { refresh_token: "refresh-1" });
  assert.equal(logout.headers.authorization, `Bearer ${token}`);
  for (const key of ["tvn_token", "tvn_refresh_token", "tvn_user"]) {
    assert.ok(!localStorage.getItem(key), key);
  }
  assert.equal(localStorage.getItem("tvn_base_url"), BASE);
});
