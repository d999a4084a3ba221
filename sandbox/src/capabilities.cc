#include "capabilities.h"

#include "bank/bank_capabilities.h"
#include "billing_capabilities.h"

namespace sandbox {

// Prices are in thousandths of a cent: {provider, provider cost, service fee}.
// Billing calls are free, so a user with an empty balance can still see it
// and top it up.
const std::vector<Capability>& capabilities() {
  static const std::vector<Capability> all = {
      {"link_session", {"plaid", 0, 500}, bank::link_session},
      {"exchange_token", {"plaid", 25000, 5000}, bank::exchange_token},
      {"get_accounts", {"plaid", 300, 200}, bank::get_accounts},
      {"sync_transactions", {"plaid", 500, 1000}, bank::sync_transactions},
      {"get_transactions", {"plaid", 1000, 1000}, bank::get_transactions},
      {"get_balance", {"tollvane", 0, 0}, get_balance},
      {"get_usage_logs", {"tollvane", 0, 0}, get_usage_logs},
      {"get_payment_methods", {"stripe", 0, 0}, get_payment_methods},
      {"create_payment_intent", {"stripe", 0, 0}, create_payment_intent},
      {"create_payment_intent_saved", {"stripe", 0, 0}, create_payment_intent_saved},
      {"add_credits", {"tollvane", 0, 0}, add_credits},
  };
  return all;
}

const Capability* find_capability(std::string_view name) {
  for (const auto& capability : capabilities()) {
    if (capability.name == name) return &capability;
  }
  return nullptr;
}

}  // namespace sandbox
