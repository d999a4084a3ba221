#include "billing_capabilities.h"

#include "api_error.h"
#include "json_body.h"
#include "money.h"
#include "service.h"

namespace sandbox {

namespace {

constexpr std::int64_t kMaxTopUpCents = 100000;
constexpr std::int64_t kDefaultUsageLimit = 50;
constexpr std::int64_t kMaxUsageLimit = 500;

std::int64_t amount_cents(const Json& payload) {
  auto amount = optional_integer(payload, "amount_cents");
  if (!amount) throw_bad_request("amount_cents is required");
  if (*amount < 1 || *amount > kMaxTopUpCents) {
    throw ApiError(422, "amount_cents must be between 1 and 100000", "invalid_amount");
  }
  return *amount;
}

[[noreturn]] void refuse_card_payment() {
  throw ApiError(422, "Card payments are not configured on this server", "payments_not_configured");
}

Json balance_of(CapabilityCall& call) {
  auto balance = call.service.ledger().balance_millicents(call.user_id);
  return {{"balance_dollars", dollars_from_millicents(balance)},
          {"balance_cents", cents_from_millicents(balance)}};
}

}  // namespace

Json get_balance(CapabilityCall& call) { return balance_of(call); }

Json get_usage_logs(CapabilityCall& call) {
  auto limit = optional_integer(call.payload, "limit").value_or(kDefaultUsageLimit);
  if (limit < 1 || limit > kMaxUsageLimit) throw_bad_request("limit must be between 1 and 500");
  return call.service.ledger().recent_usage(call.user_id, limit);
}

Json get_payment_methods(CapabilityCall&) {
  return {{"has_saved_method", false}, {"payment_methods", Json::array()}, {"mode", "development"}};
}

Json create_payment_intent(CapabilityCall& call) {
  amount_cents(call.payload);
  refuse_card_payment();
}

Json create_payment_intent_saved(CapabilityCall& call) {
  amount_cents(call.payload);
  refuse_card_payment();
}

Json add_credits(CapabilityCall& call) {
  std::int64_t amount = amount_cents(call.payload);
  // A payment intent would have to be checked with the card processor.
  if (optional_string(call.payload, "payment_intent_id")) refuse_card_payment();
  call.service.ledger().credit(call.user_id, amount, "development");
  Json result = {{"credited_cents", amount}};
  result.update(balance_of(call));
  return result;
}

}  // namespace sandbox
