#pragma once

#include <cstdint>
#include <functional>

namespace sandbox {

// Milliseconds since the Unix epoch. The service asks its clock instead of the
// system so that tests can move time forward (token expiry, bank days).
using Clock = std::function<std::int64_t()>;

Clock system_clock();

}  // namespace sandbox
