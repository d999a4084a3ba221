/*
 * Turns the two environment values into RunOptions: an unset or empty log value leaves the host
 * silent, and automation is on only for exactly "1".
 */
#include "run_options.h"

#include <cstdlib>
#include <string_view>

namespace quenfold {

RunOptions parse_run_options(const char* log_value, const char* automation_value) {
  RunOptions options;
  if (log_value && *log_value) {
    const std::string_view name(log_value);
    // Any other nonempty text stays Info; the exact-match checks below are case-sensitive, so
    // "DEBUG" also means Info.
    options.log_level = log::Level::Info;
    if (name == "error") options.log_level = log::Level::Error;
    if (name == "warning" || name == "warn") options.log_level = log::Level::Warning;
    if (name == "debug") options.log_level = log::Level::Debug;
  }
  options.automation = automation_value && std::string_view(automation_value) == "1";
  return options;
}

RunOptions run_options_from_environment() {
  return parse_run_options(std::getenv("QUENFOLD_LOG"), std::getenv("QUENFOLD_AUTOMATION"));
}

}  // namespace quenfold
