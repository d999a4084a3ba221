#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

struct Options {
  std::uint16_t port = 47630;  // 0 picks a free port
  std::string state_path;      // empty: state lives in memory
  std::int64_t access_ttl_seconds = 900;
  bool quiet = false;                         // no request log
  std::int64_t starting_balance_cents = 500;  // of every new account
  std::int64_t history_days = 90;
  std::optional<std::int64_t> daily_purchases;  // unset: 0 to 3 at random
  bool card_payments = false;
  bool beta_mode = false;
  bool help = false;
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // set when options is not
};

// Parses the arguments after the program name. Values follow their option
// either as the next argument or after "=".
ParsedOptions parse_options(const std::vector<std::string>& arguments);

std::string usage_text();

}  // namespace sandbox
