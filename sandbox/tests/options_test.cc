/*
 * Checks parse_options for its defaults, for both the --flag value and --flag=value forms, and for
 * switches that take no value. It also checks refusal of bad input: options is left empty and
 * error is set.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace sandbox {
namespace {

TEST(Options, ParsesTheDocumentedOptions) {
  auto defaults = parse_options({});
  ASSERT_TRUE(defaults.options);
  EXPECT_EQ(defaults.options->port, 47630);
  EXPECT_EQ(defaults.options->state_path, "");
  EXPECT_EQ(defaults.options->access_ttl_seconds, 900);
  EXPECT_EQ(defaults.options->history_days, 90);
  // EXPECT_FALSE on a count means it defaults to zero.
  EXPECT_FALSE(defaults.options->daily_purchases);
  EXPECT_FALSE(defaults.options->card_payments);
  EXPECT_FALSE(defaults.options->beta_mode);

  // Port 0 is accepted, unlike the values outside 0 to 65535 refused below.
  auto given = parse_options({"--port", "0", "--state=run/state.db", "--access-ttl", "5", "--quiet",
                              "--card-payments", "--beta-mode"});
  ASSERT_TRUE(given.options) << given.error;
  EXPECT_EQ(given.options->port, 0);
  EXPECT_EQ(given.options->state_path, "run/state.db");
  EXPECT_EQ(given.options->access_ttl_seconds, 5);
  EXPECT_TRUE(given.options->quiet);
  EXPECT_TRUE(given.options->card_payments);
  EXPECT_TRUE(given.options->beta_mode);

  auto history =
      parse_options({"--history-days", "365", "--daily-purchases=27", "--starting-balance", "33"});
  ASSERT_TRUE(history.options) << history.error;
  EXPECT_EQ(history.options->starting_balance_cents, 33);
  EXPECT_EQ(history.options->history_days, 365);
  EXPECT_EQ(history.options->daily_purchases, 27);
}

TEST(Options, RefusesBadValuesWithAReason) {
  // Each case fails on its own. They cover a missing or empty value, an out-of-range or
  // non-numeric number, zero where a positive count is needed, a negative value, an unknown flag
  // and a bare positional argument.
  const std::vector<std::vector<std::string>> cases = {
      {"--port"},
      {"--port", "65536"},
      {"--port", "-1"},
      {"--port=80x"},
      {"--access-ttl", "0"},
      {"--access-ttl", "ten"},
      {"--state", ""},
      {"--state"},
      {"--verbose"},
      {"47630"},
      {"--history-days", "0"},
      {"--history-days", "x"},
      {"--daily-purchases", "-1"},
      {"--daily-purchases"},
      {"--starting-balance", "-5"},
  };
  for (const auto& arguments : cases) {
    auto parsed = parse_options(arguments);
    EXPECT_FALSE(parsed.options) << arguments[0];
    EXPECT_FALSE(parsed.error.empty()) << arguments[0];
  }
}

}  // namespace
}  // namespace sandbox
