// The program's run-time options, read from the environment once in main and
// handed to whatever needs them; nothing else reads the environment.
//
//   QUENFOLD_LOG=LEVEL      the host's log records up to LEVEL ("error",
//                           "warning", "info" or "debug"; any other text means
//                           "info") on standard error, the pages' console
//                           messages on standard output and the web
//                           inspector; "debug" also reports main-loop stalls.
//   QUENFOLD_AUTOMATION=1   the web views accept WebDriver sessions, and
//                           confirmations are the page's own dialogs.
//
//   const RunOptions options = run_options_from_environment();
#pragma once

#include <optional>

#include "log.h"

namespace quenfold {

struct RunOptions {
  std::optional<log::Level> log_level;  // nothing: the host is silent
  bool automation = false;

  bool shows_page_console() const { return log_level.has_value(); }
  bool watches_main_loop() const { return log_level == log::Level::Debug; }
};

// From the two variables' values (null when unset).
RunOptions parse_run_options(const char* log_value, const char* automation_value);
RunOptions run_options_from_environment();

}  // namespace quenfold
