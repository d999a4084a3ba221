#pragma once

#include <cstdint>

namespace sandbox {

// Money is counted in thousandths of a cent so that fractional-cent prices
// add up exactly; it leaves the service as numbers of cents or dollars.
constexpr std::int64_t kMillicentsPerCent = 1000;

constexpr double cents_from_millicents(std::int64_t millicents) {
  return static_cast<double>(millicents) / 1000.0;
}

constexpr double dollars_from_millicents(std::int64_t millicents) {
  return static_cast<double>(millicents) / 100000.0;
}

}  // namespace sandbox
