import { Controller } from "@hotwired/stimulus";
import { confirmTopUp } from "../capability_confirm.js";
import { amountToCents, cardLabel, paymentErrorText } from "../billing/billing_texts.js";
import { creditPayment } from "../billing/credit_payment.js";
import { mountCardField } from "../billing/card_field.js";
import { createClient, getProxyBaseUrl } from "../proxy_client.js";
import { signOut } from "../sign_out.js";
import { usageCards, usageRows } from "../mvc/views/billing/usage.js";

const TAG = "[billing]";
const DEV_NOTE = "Dev credits — no real charges";

// The billing page: balance, usage, and top-ups with a saved card, a new card
// in the processor's card field, or free development credits when the proxy
// takes no cards. One top-up runs at a time.
export default class extends Controller {
  static targets = [
    "balance",
    "note",
    "amount",
    "savedSection",
    "savedLabel",
    "newCardSection",
    "devSection",
    "status",
    "action",
    "totalCalls",
    "totalSpent",
    "usageRows",
    "usageCards",
    "signOut",
  ];
  static values = { timeout: { type: Number, default: 30000 } };

  #client = null;
  #publishableKey = "";
  #cardField = null;
  #busy = false;
  #uncredited = null;

  connect() {
    this.refresh();
  }

  async refresh() {
    try {
      this.#client = createClient({ baseUrl: getProxyBaseUrl() });
      await this.#creditPending();
      const [balance, usage, methods] = await Promise.all([
        this.#invoke("get_balance", {}),
        this.#invoke("get_usage_logs", { limit: 50 }),
        this.#invoke("get_payment_methods", {}),
      ]);
      this.#showBalance(balance);
      this.#showUsage(usage);
      await this.#showPaymentSection(methods);
    } catch (error) {
      console.error(TAG, "refresh failed:", messageOf(error));
      this.balanceTarget.textContent = "Error";
    }
  }

  async showNewCardForm() {
    this.#show(this.savedSectionTarget, false);
    try {
      await this.#setUpCardField();
      this.#show(this.newCardSectionTarget, true);
    } catch (error) {
      console.error(TAG, "card field failed:", messageOf(error));
      this.#status(`Card entry is not available: ${messageOf(error)}`, { error: true });
    }
  }

  topUpSaved() {
    return this.#topUp(async (cents) => {
      this.#status("Processing…");
      const result = await this.#invoke("create_payment_intent_saved", { amount_cents: cents });
      await this.#credited(cents, result);
      await this.#reloadUsage();
    });
  }

  topUpNewCard() {
    return this.#topUp(async (cents) => {
      const { stripe, card } = await this.#setUpCardField();
      this.#status("Creating payment…");
      const intent = await this.#invoke("create_payment_intent", { amount_cents: cents });
      if (typeof intent?.client_secret !== "string" || intent.client_secret === "") {
        throw new Error("The proxy did not open a payment.");
      }
      this.#status("Confirming payment…");
      const outcome = await stripe.confirmCardPayment(intent.client_secret, {
        payment_method: { card },
      });
      if (outcome?.error) throw new Error(outcome.error.message || "The card was not charged.");
      const paymentIntentId = outcome?.paymentIntent?.id;
      if (!paymentIntentId) throw new Error("The card payment was not confirmed.");

      this.#status("Crediting balance…");
      const payment = { cents, paymentIntentId };
      let result;
      try {
        result = await creditPayment(this.#addCredits, payment);
      } catch (error) {
        this.#uncredited = payment;
        throw Object.assign(error, { charged: true });
      }
      await this.#credited(cents, result);
      await this.refresh();
    });
  }

  async addCreditsDev(event) {
    event?.preventDefault();
    if (this.#busy) return;
    const cents = this.#amount();
    if (cents === null) return;
    this.#setBusy(true);
    this.#status("Adding…");
    try {
      const result = await this.#invoke("add_credits", { amount_cents: cents });
      this.amountTarget.value = "";
      if (!this.#showBalance(result, { required: false })) await this.#reloadBalance();
      this.#status("");
      await this.#reloadUsage();
    } catch (error) {
      this.#status(`Failed: ${messageOf(error)}`, { error: true });
    } finally {
      this.#setBusy(false);
    }
  }

  async signOut() {
    if (this.hasSignOutTarget) this.signOutTarget.disabled = true;
    await signOut();
  }

  // ---- Top-ups ------------------------------------------------------------

  async #topUp(pay) {
    if (this.#busy) return;
    const cents = this.#amount();
    if (cents === null) return;
    this.#setBusy(true);
    try {
      if (!(await confirmTopUp(cents))) return;
      await pay(cents);
    } catch (error) {
      console.error(TAG, "top-up failed:", messageOf(error));
      this.#status(paymentErrorText(error, { charged: error?.charged === true }), { error: true });
    } finally {
      this.#setBusy(false);
    }
  }

  // A top-up went through: the balance it returned and the success line.
  async #credited(cents, result) {
    if (!this.#showBalance(result, { required: false })) await this.#reloadBalance();
    this.#status(`$${(cents / 100).toFixed(2)} added successfully!`);
  }

  // A card payment whose credit did not go through is credited before the
  // next refresh reads the balance; the proxy credits each payment once.
  async #creditPending() {
    const pending = this.#uncredited;
    if (!pending) return;
    try {
      await creditPayment(this.#addCredits, pending, { askedBefore: true });
      this.#uncredited = null;
      this.#status(`$${(pending.cents / 100).toFixed(2)} added successfully!`);
    } catch (error) {
      console.error(TAG, "crediting an earlier payment failed:", messageOf(error));
    }
  }

  #amount() {
    const cents = amountToCents(this.amountTarget.value);
    if (cents === null) this.#status("Enter an amount", { error: true });
    return cents;
  }

  #setBusy(busy) {
    this.#busy = busy;
    for (const button of this.actionTargets) button.disabled = busy;
  }

  // ---- Proxy ---------------------------------------------------------------

  // Every call gives up waiting after the page's time limit, so a proxy that
  // never answers leaves a message instead of a page stuck on "Processing…".
  #invoke(capability, payload) {
    this.#client ??= createClient({ baseUrl: getProxyBaseUrl() });
    const call = this.#client.invoke(capability, payload);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error("The proxy did not answer in time.")),
        this.timeoutValue,
      );
      call.then(resolve, reject).finally(() => clearTimeout(timer));
    });
  }

  #addCredits = (payload) => this.#invoke("add_credits", payload);

  async #reloadBalance() {
    this.#showBalance(await this.#invoke("get_balance", {}));
  }

  async #reloadUsage() {
    try {
      this.#showUsage(await this.#invoke("get_usage_logs", { limit: 50 }));
    } catch (error) {
      console.error(TAG, "usage reload failed:", messageOf(error));
    }
  }

  // ---- Drawing -------------------------------------------------------------

  // False (or a failure, when required) for an answer without a balance.
  #showBalance(result, { required = true } = {}) {
    const dollars = result?.balance_dollars;
    if (typeof dollars !== "number" || !Number.isFinite(dollars)) {
      if (required) throw new Error("The proxy's answer holds no balance.");
      return false;
    }
    this.balanceTarget.textContent = `$${dollars.toFixed(2)}`;
    return true;
  }

  #showUsage(result) {
    const logs = Array.isArray(result?.logs)
      ? result.logs.filter((entry) => entry && typeof entry === "object")
      : [];
    this.totalCallsTarget.textContent = (Number(result?.total_calls) || 0).toLocaleString();
    this.totalSpentTarget.textContent = `$${(Number(result?.total_charged_dollars) || 0).toFixed(4)}`;
    this.usageRowsTarget.innerHTML = usageRows(logs);
    this.usageCardsTarget.innerHTML = usageCards(logs);
  }

  async #showPaymentSection(methods) {
    const key = typeof methods?.publishable_key === "string" ? methods.publishable_key : "";
    if (key === "") {
      this.noteTarget.textContent = DEV_NOTE;
      this.#showMode("dev");
      return;
    }
    this.#publishableKey = key;
    this.noteTarget.textContent = "";
    const cards = Array.isArray(methods.payment_methods)
      ? methods.payment_methods.filter((card) => card && typeof card === "object")
      : [];
    if (cards.length > 0) {
      this.savedLabelTarget.textContent = cardLabel(
        cards.find((card) => card.is_default === true) ?? cards[0],
      );
      this.#showMode("saved");
    } else {
      await this.#setUpCardField();
      this.#showMode("new");
    }
  }

  #setUpCardField() {
    this.#cardField ??= mountCardField(this.#publishableKey, "#stripe-card-element").catch(
      (error) => {
        this.#cardField = null;
        throw error;
      },
    );
    return this.#cardField;
  }

  #showMode(mode) {
    this.#show(this.devSectionTarget, mode === "dev");
    this.#show(this.savedSectionTarget, mode === "saved");
    this.#show(this.newCardSectionTarget, mode === "new");
  }

  #show(element, shown) {
    element.classList.toggle("hidden", !shown);
  }

  #status(text, { error = false } = {}) {
    this.statusTarget.textContent = text;
    this.statusTarget.classList.toggle("text-red-600", error);
    this.statusTarget.classList.toggle("text-gray-500", !error);
  }
}

function messageOf(error) {
  return error?.message || String(error);
}
