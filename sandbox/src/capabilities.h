#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "json.h"
#include "ledger.h"

namespace sandbox {

class Service;

// One call of a capability: who makes it and with what payload (an object).
struct CapabilityCall {
  Service& service;
  std::int64_t user_id;
  const Json& payload;
};

// Returns the capability's result object, or throws ApiError when the payload
// is unusable. Nothing is charged for a call that throws.
using CapabilityHandler = Json (*)(CapabilityCall& call);

struct Capability {
  std::string_view name;
  Price price;
  CapabilityHandler handler;
};

// Every capability the service offers, with its price.
const std::vector<Capability>& capabilities();
const Capability* find_capability(std::string_view name);

}  // namespace sandbox
