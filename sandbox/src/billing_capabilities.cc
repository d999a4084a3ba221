/*
 * Serves the billing calls for balance, usage logs, saved cards, payment intents and top-ups. They
 * are built on the service's ledger and the card payment store. Every top-up first passes
 * top_up_amount, which refuses it in beta mode and validates the amount. Without card payments,
 * add_credits credits the ledger directly. With card payments, money is credited only after a
 * payment is confirmed as succeeded, matches the amount and is marked credited, or when a saved
 * card is charged. Each top-up response reports the credited amount together with the fresh
 * balance.
 */
#include "billing_capabilities.h"

#include "api_error.h"
#include "card/card_payments.h"
#include "json_body.h"
#include "money.h"
#include "service.h"

namespace sandbox {

namespace {

// In cents, so valid top-ups run from 1 to 100000, which is $0.01 to $1,000.00.
constexpr std::int64_t kMaxTopUpCents = 100000;
constexpr std::int64_t kDefaultUsageLimit = 50;
constexpr std::int64_t kMaxUsageLimit = 500;

// A missing amount gives 400. An amount of 0, a negative amount, or 100001 and above gives 422
// "invalid_amount".
std::int64_t amount_cents(const Json& payload) {
  auto amount = optional_integer(payload, "amount_cents");
  if (!amount) throw_bad_request("amount_cents is required");
  if (*amount < 1 || *amount > kMaxTopUpCents) {
    throw ApiError(422, "Amount must be between $0.01 and $1,000.00", "invalid_amount");
  }
  return *amount;
}

// Every top-up passes here first: closed in beta mode, and its amount
// must be one the service takes.
std::int64_t top_up_amount(CapabilityCall& call) {
  // The beta check runs before the amount check, so in beta mode even a malformed amount gets 403.
  if (call.service.config().beta_mode) {
    throw ApiError(403, "Top-ups are not open yet: the service is in beta", "beta_mode");
  }
  return amount_cents(call.payload);
}

void require_card_payments(CapabilityCall& call) {
  if (!call.service.config().card_payments) {
    throw ApiError(422, "Card payments are not configured on this server",
                   "payments_not_configured");
  }
}

// A new store is made on each call, using the service's database and clock.
card::CardPayments card_payments(CapabilityCall& call) {
  return card::CardPayments(call.service.db(), call.service.config().clock);
}

Json balance_of(CapabilityCall& call) {
  auto balance = call.service.ledger().balance_millicents(call.user_id);
  return {{"balance_dollars", dollars_from_millicents(balance)},
          {"balance_cents", cents_from_millicents(balance)}};
}

// The payment id is left out for development credits, which pass "". The balance fields are merged
// in after the ledger has been credited.
Json credited(CapabilityCall& call, std::int64_t cents, const std::string& payment_intent_id) {
  Json result = {{"credited_cents", cents}};
  if (!payment_intent_id.empty()) result["payment_intent_id"] = payment_intent_id;
  result.update(balance_of(call));
  return result;
}

// A card payment that went through is credited once, to its own user, with
// its own amount.
Json credit_card_payment(CapabilityCall& call, std::int64_t cents, const std::string& id) {
  // The intent is looked up together with the caller's id, so another user's payment id gives 404.
  auto payments = card_payments(call);
  auto intent = payments.intent_of_user(call.user_id, id);
  if (!intent) throw ApiError(404, "No such payment", "payment_not_found");
  if (intent->status != "succeeded") {
    throw ApiError(409, "The card payment has not gone through", "payment_not_completed");
  }
  if (intent->amount_cents != cents) {
    throw ApiError(422, "amount_cents differs from the amount paid", "amount_mismatch");
  }
  // Marking the payment credited comes before the ledger credit. A second call with the same
  // payment id gets 409 and adds nothing.
  if (!payments.mark_credited(intent->id)) {
    throw ApiError(409, "This payment has already been credited", "payment_already_credited");
  }
  call.service.ledger().credit(call.user_id, cents, "card");
  return credited(call, cents, intent->id);
}

}  // namespace

Json get_balance(CapabilityCall& call) { return balance_of(call); }

Json get_usage_logs(CapabilityCall& call) {
  // The limit defaults to 50 when it is absent.
  auto limit = optional_integer(call.payload, "limit").value_or(kDefaultUsageLimit);
  if (limit < 1 || limit > kMaxUsageLimit) throw_bad_request("limit must be between 1 and 500");
  return call.service.ledger().recent_usage(call.user_id, limit);
}

Json get_payment_methods(CapabilityCall& call) {
  // Without card payments, no card store is consulted and no publishable key is returned.
  if (!call.service.config().card_payments) {
    return {
        {"has_saved_method", false}, {"payment_methods", Json::array()}, {"mode", "development"}};
  }
  Json cards = Json::array();
  for (const auto& card : card_payments(call).saved_cards(call.user_id)) {
    cards.push_back({{"id", card.id},
                     {"brand", card.details.brand},
                     {"last4", card.details.last4},
                     {"exp_month", card.details.exp_month},
                     {"exp_year", card.details.exp_year},
                     {"is_default", card.is_default}});
  }
  return {{"publishable_key", call.service.config().publishable_key},
          {"has_saved_method", !cards.empty()},
          {"payment_methods", std::move(cards)},
          {"mode", "card"}};
}

// The amount is validated before the configuration is checked. An out-of-range amount gets 422
// "invalid_amount" even on a server without card payments.
Json create_payment_intent(CapabilityCall& call) {
  std::int64_t cents = top_up_amount(call);
  require_card_payments(call);
  auto intent = card_payments(call).create_intent(call.user_id, cents);
  return {{"client_secret", intent.client_secret},
          {"payment_intent_id", intent.id},
          {"amount_cents", cents}};
}

Json create_payment_intent_saved(CapabilityCall& call) {
  std::int64_t cents = top_up_amount(call);
  require_card_payments(call);
  auto payments = card_payments(call);
  auto cards = payments.saved_cards(call.user_id);
  if (cards.empty()) {
    throw ApiError(422, "No saved card: pay with a new card first", "no_saved_payment_method");
  }
  // The first saved card is used unless one is marked default. If several are marked default, the
  // last of them wins.
  const card::SavedCard* card = &cards.front();
  for (const auto& saved : cards) {
    if (saved.is_default) card = &saved;
  }
  if (card->needs_authentication) {
    throw ApiError(402, "This card needs authentication: pay with it as a new card",
                   "authentication_required");
  }
  // The charge is recorded and credited in a single step, with no separate confirmation, so the
  // response already contains the new balance.
  std::string id = payments.record_saved_card_charge(call.user_id, cents);
  call.service.ledger().credit(call.user_id, cents, "card");
  return credited(call, cents, id);
}

Json add_credits(CapabilityCall& call) {
  std::int64_t cents = top_up_amount(call);
  auto payment_intent_id = optional_string(call.payload, "payment_intent_id");
  // A payment id always takes the card path. That path fails with 422 when card payments are not
  // configured.
  if (payment_intent_id) {
    require_card_payments(call);
    return credit_card_payment(call, cents, *payment_intent_id);
  }
  // With card payments on, a top-up without a payment id is refused. Free development credit is
  // given only when card payments are off.
  if (call.service.config().card_payments) {
    throw ApiError(422, "A top-up needs a card payment: payment_intent_id is required",
                   "payment_required");
  }
  call.service.ledger().credit(call.user_id, cents, "development");
  return credited(call, cents, "");
}

}  // namespace sandbox
