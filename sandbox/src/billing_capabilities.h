#pragma once

#include "capabilities.h"

// Balance, usage and top-ups. Without card payments a top-up is a free
// development credit; with them (ServiceConfig::card_payments) top-ups are
// card payments through the card processor stand-in, credited once each.
// In beta mode every top-up is refused with 403 "beta_mode".
namespace sandbox {

// {} -> {balance_dollars, balance_cents}
Json get_balance(CapabilityCall& call);
// {limit?} -> {total_calls, total_charged_dollars, logs}
Json get_usage_logs(CapabilityCall& call);
// {} -> {publishable_key (card payments only), has_saved_method, payment_methods, mode}
Json get_payment_methods(CapabilityCall& call);
// {amount_cents} -> {client_secret, payment_intent_id, amount_cents}
Json create_payment_intent(CapabilityCall& call);
// {amount_cents} -> charges the default saved card and credits at once:
// {credited_cents, payment_intent_id, balance_dollars, balance_cents}
Json create_payment_intent_saved(CapabilityCall& call);
// {amount_cents, payment_intent_id?} -> {credited_cents, balance_dollars, balance_cents}
Json add_credits(CapabilityCall& call);

}  // namespace sandbox
