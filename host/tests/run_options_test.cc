/*
 * Checks how the log-level and automation variables are parsed, and the two switches derived from
 * the log level.
 */
#include "run_options.h"

#include <gtest/gtest.h>

namespace quenfold {
namespace {

TEST(RunOptions, ReadsTheLogLevelAndAutomationFromTheirVariables) {
  struct Case {
    const char* log;
    const char* automation;
    std::optional<log::Level> level;
    bool automated;
  };
  // An unset or empty log value means no level, warn is an alias of warning, and an unknown word
  // such as yes still gives Info. Of these automation values, only 1 turns automation on.
  const Case cases[] = {
      {nullptr, nullptr, std::nullopt, false},
      {"", "", std::nullopt, false},
      {"error", nullptr, log::Level::Error, false},
      {"warning", nullptr, log::Level::Warning, false},
      {"warn", nullptr, log::Level::Warning, false},
      {"info", nullptr, log::Level::Info, false},
      {"debug", "1", log::Level::Debug, true},
      {"yes", "0", log::Level::Info, false},
      {nullptr, "true", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const RunOptions options = parse_run_options(c.log, c.automation);
    const std::string label =
        std::string(c.log ? c.log : "unset") + "/" + (c.automation ? c.automation : "unset");
    EXPECT_EQ(options.log_level, c.level) << label;
    EXPECT_EQ(options.automation, c.automated) << label;
    // One meaning: any level shows the pages' console; only debug watches for stalls.
    EXPECT_EQ(options.shows_page_console(), c.level.has_value()) << label;
    EXPECT_EQ(options.watches_main_loop(), c.level == log::Level::Debug) << label;
  }
}

}  // namespace
}  // namespace quenfold
