#pragma once

#include "capabilities.h"

// Balance, usage and top-ups. This service has no card processor: card
// payments are refused, and add_credits without a payment grants development
// credits.
namespace sandbox {

// {} -> {balance_dollars, balance_cents}
Json get_balance(CapabilityCall& call);
// {limit?} -> {total_calls, total_charged_dollars, logs}
Json get_usage_logs(CapabilityCall& call);
// {} -> {has_saved_method, payment_methods, mode}; no publishable_key
Json get_payment_methods(CapabilityCall& call);
// {amount_cents} -> 422 "payments_not_configured"
Json create_payment_intent(CapabilityCall& call);
Json create_payment_intent_saved(CapabilityCall& call);
// {amount_cents} -> {credited_cents, balance_dollars, balance_cents}
Json add_credits(CapabilityCall& call);

}  // namespace sandbox
