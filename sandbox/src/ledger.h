#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock.h"
#include "database.h"
#include "json.h"

namespace sandbox {

// What one call of a capability costs: the provider's cost plus the service fee.
struct Price {
  std::string_view provider;
  std::int64_t raw_millicents = 0;
  std::int64_t markup_millicents = 0;

  std::int64_t total_millicents() const { return raw_millicents + markup_millicents; }
};

// Prepaid balances, credits and the record of paid calls.
class Ledger {
 public:
  Ledger(Database& db, Clock clock);

  std::int64_t balance_millicents(std::int64_t user_id);
  void credit(std::int64_t user_id, std::int64_t cents, std::string_view source);
  // Takes the price off the balance and records a successful call. The caller
  // has made sure the balance covers it.
  void charge(std::int64_t user_id, std::string_view capability, const Price& price);

  struct UsageFilter {
    std::optional<std::string> capability;
    std::optional<std::string> provider;
    std::optional<std::string> status;
    std::optional<std::int64_t> since_day;  // calls on or after this UTC day
    std::int64_t page = 1;
  };
  static constexpr std::int64_t kUsagePageSize = 20;

  // {records, total, page, pages, per_page}: newest first.
  Json usage_log(std::int64_t user_id, const UsageFilter& filter);
  // {total_calls, total_charged_dollars, logs}: the `limit` newest records.
  Json recent_usage(std::int64_t user_id, std::int64_t limit);
  // This month's figures, all-time total, breakdowns and the last 12 months.
  Json summary(std::int64_t user_id);

 private:
  Database& m_db;
  Clock m_clock;
};

}  // namespace sandbox
