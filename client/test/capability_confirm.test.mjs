import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { installDom, settle, uninstallDom } from "./support/dom.mjs";

const confirmModule = await import("capability_confirm");
const { CAPABILITY_LABELS, capabilityLabel, formatCents, confirmCapability, confirmTopUp } =
  confirmModule;

beforeEach(() => installDom());
afterEach(uninstallDom);

const layer = () => document.querySelector("[data-capability-confirm]");
const card = () => layer()?.querySelector("[role=dialog]");
const button = (answer) => layer()?.querySelector(`[data-answer=${answer}]`);
const texts = () => [...card().querySelectorAll("tr")].map((tr) => tr.textContent.trim());
const quoting = (quote) => ({ quote: async () => quote });

function key(target, name, options = {}) {
  const event = new KeyboardEvent("keydown", {
    key: name,
    bubbles: true,
    cancelable: true,
    ...options,
  });
  target.dispatchEvent(event);
  return event;
}

// Resolves to the dialog's answer, or "open" while it is still unanswered.
async function stateOf(answer) {
  await settle();
  return Promise.race([answer, settle(5).then(() => "open")]);
}

test("amounts: fractions of a cent keep four decimals, larger amounts two", () => {
  const cases = [
    [0, "$0.00"],
    [0.3, "$0.0030"],
    [0.5, "$0.0050"],
    [1, "$0.0100"],
    [1.5, "$0.0150"],
    [5, "$0.0500"],
    [9.99, "$0.0999"],
    [10, "$0.10"],
    [25, "$0.25"],
    [120, "$1.20"],
    [1234, "$12.34"],
    ["30", "$0.30"],
    [undefined, "—"],
    [null, "—"],
    ["abc", "—"],
  ];
  for (const [cents, shown] of cases) assert.equal(formatCents(cents), shown, `${cents} cents`);
});

test("titles come from the label table, other names are spelled out", () => {
  assert.equal(CAPABILITY_LABELS.sync_transactions, "Sync Transactions");
  assert.equal(capabilityLabel("exchange_token"), "Connect Bank");
  assert.equal(capabilityLabel("get_transactions"), "Get Transactions");
  assert.equal(capabilityLabel("refund_last_charge_now"), "Refund Last Charge Now");
  assert.equal(capabilityLabel("toString"), "ToString", "no inherited members");
});

test("a free call answers true without drawing; a failed quote draws nothing", async () => {
  let drawn = 0;
  new MutationObserver(() => drawn++).observe(document.body, { childList: true, subtree: true });
  assert.equal(await confirmCapability(quoting({ total_charged_cents: 0 }), "get_balance"), true);

  const refused = Object.assign(new Error("Insufficient balance"), { status: 402 });
  await assert.rejects(
    confirmCapability({ quote: async () => Promise.reject(refused) }, "sync_transactions"),
    (error) => error === refused,
  );
  await settle();
  assert.equal(drawn, 0);
  assert.equal(layer(), null);
});

test("the cost dialog shows the quote and answers by its buttons and its layer", async () => {
  const quote = { raw_cost_cents: 0.5, markup_cents: 1, total_charged_cents: 1.5 };
  const asked = [];
  const client = { quote: async (name) => (asked.push(name), quote) };

  let answer = confirmCapability(client, "sync_transactions");
  await settle();
  assert.deepEqual(asked, ["sync_transactions"]);
  assert.match(layer().className, /\bfixed\b.*\binset-0\b/);
  assert.match(layer().className, /bg-black\/50/);
  assert.match(card().className, /max-w-\[380px\]/);
  assert.match(card().textContent, /^Confirm Action/);
  assert.equal(card().querySelector("h2").textContent, "Sync Transactions");
  assert.deepEqual(texts(), ["Provider cost$0.0050", "Service fee$0.0100", "", "Total$0.0150"]);
  assert.equal(button("cancel").textContent, "Cancel");
  assert.equal(button("confirm").textContent, "Confirm");

  // A click on the card itself keeps the question open.
  card().querySelector("h2").click();
  card().click();
  assert.equal(await stateOf(answer), "open");

  let goneBeforeAnswer = null;
  button("confirm").click();
  answer = answer.then((value) => ((goneBeforeAnswer = layer() === null), value));
  assert.equal(await answer, true);
  assert.equal(goneBeforeAnswer, true);

  for (const [how, expected] of [
    [() => button("cancel").click(), false],
    [() => layer().click(), false],
  ]) {
    const next = confirmCapability(quoting({ ...quote, total_charged_cents: 120 }), "x_y");
    await settle();
    assert.equal(card().querySelector("h2").textContent, "X Y");
    assert.equal(texts()[3], "Total$1.20");
    how();
    assert.equal(layer(), null, "removed at once");
    assert.equal(await next, expected);
  }
});

test("each call draws its own dialog and every dialog answers once", async () => {
  const first = confirmTopUp(500);
  const second = confirmTopUp(700);
  await settle();
  const layers = document.querySelectorAll("[data-capability-confirm]");
  assert.equal(layers.length, 2);
  layers[1].querySelector("[data-answer=confirm]").click();
  layers[1].querySelector("[data-answer=cancel]").click();
  assert.equal(await second, true);
  assert.equal(await stateOf(first), "open");
  layers[0].click();
  assert.equal(await first, false);
  assert.equal(document.querySelectorAll("[data-capability-confirm]").length, 0);
});

test("the top-up dialog names the amount in its title, note and button", async () => {
  const answer = confirmTopUp(1000);
  await settle();
  assert.match(card().textContent, /^Confirm Top-Up/);
  assert.equal(card().querySelector("h2").textContent, "Add $10.00 to your balance?");
  assert.match(
    card().textContent,
    /Your card will be charged \$10\.00\. Credits are non-refundable once used\./,
  );
  assert.equal(button("confirm").textContent, "Pay $10.00");
  button("confirm").click();
  assert.equal(await answer, true);

  const small = confirmTopUp(5);
  await settle();
  assert.equal(button("confirm").textContent, "Pay $0.05", "two decimals even below ten cents");
  button("cancel").click();
  assert.equal(await small, false);
});

test("keyboard: focus starts on the confirming button and returns afterwards", async () => {
  document.body.innerHTML = `<button id="opener">Top up</button><input id="other">`;
  const opener = document.getElementById("opener");
  opener.focus();

  // Escape answers false from anywhere in the dialog.
  let answer = confirmTopUp(1000);
  await settle();
  assert.equal(document.activeElement, button("confirm"));
  card().focus();
  key(document.activeElement, "Escape");
  assert.equal(await answer, false);
  assert.equal(document.activeElement, opener);

  // Tab and Shift+Tab cycle between the two buttons and never leave.
  answer = confirmTopUp(1000);
  await settle();
  const order = [];
  for (const shiftKey of [false, false, false, true]) {
    const event = key(document.activeElement, "Tab", { shiftKey });
    assert.equal(event.defaultPrevented, true);
    order.push(document.activeElement.dataset.answer);
  }
  assert.deepEqual(order, ["cancel", "confirm", "cancel", "confirm"]);

  // Enter answers for the focused button only.
  card().focus();
  key(card(), "Enter");
  assert.equal(await stateOf(answer), "open", "Enter on the card itself answers nothing");
  button("cancel").focus();
  key(button("cancel"), "Enter");
  assert.equal(await answer, false);

  answer = confirmCapability(quoting({ total_charged_cents: 30 }), "exchange_token");
  await settle();
  key(document.activeElement, "Enter");
  assert.equal(await answer, true);
  assert.equal(document.activeElement, opener);
});

test("keys pressed in the dialog do not reach the page behind it", async () => {
  const seen = [];
  document.addEventListener("keydown", (event) => seen.push(event.key));
  const answer = confirmTopUp(100);
  await settle();
  key(document.activeElement, "Tab");
  key(document.activeElement, "Escape");
  assert.equal(await answer, false);
  assert.deepEqual(seen, []);
});

test("focus is not pulled to an element the page removed meanwhile", async () => {
  document.body.innerHTML = `<button id="opener">Go</button>`;
  document.getElementById("opener").focus();
  const answer = confirmTopUp(100);
  await settle();
  document.getElementById("opener").remove();
  button("confirm").click();
  assert.equal(await answer, true);
  assert.equal(document.activeElement, document.body);
});

test("the module stands alone, so its copy under /assets/ loads as well", () => {
  const js = readFileSync(new URL("../public/js/capability_confirm.js", import.meta.url), "utf8");
  assert.doesNotMatch(js, /^\s*(import|export .* from)\s/m);
});
