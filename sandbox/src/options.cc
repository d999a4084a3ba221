/*
 * Turns the command-line arguments after the program name into an Options value, and holds the
 * help text. parse_options walks the arguments once. It splits an inline "--name=value" form,
 * takes a value from the next argument when none is inline, and checks each number against a fixed
 * inclusive range with parse_number. The first bad or unknown argument ends parsing with an error
 * message and no options; otherwise the options come back with an empty error.
 */
#include "options.h"

#include <charconv>

namespace sandbox {

namespace {

// Accepts only text that is wholly a base-10 integer within [low, high]. For 0 to 65535, "80"
// passes, "80x" fails because end stops short of the text's end, and "70000" fails the range
// check.
std::optional<std::int64_t> parse_number(const std::string& text, std::int64_t low,
                                         std::int64_t high) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string usage_text() {
  return "Usage: sandbox-proxy [--port N] [--state FILE] [--access-ttl SECONDS] [--quiet]\n"
         "                     [--starting-balance CENTS] [--history-days N] [--daily-purchases "
         "N]\n"
         "                     [--card-payments] [--beta-mode]\n"
         "\n"
         "  --port N              port on 127.0.0.1 (default 47630; 0 picks a free one)\n"
         "  --state FILE          keep accounts, balances and bank data in this SQLite file\n"
         "                        (default: in memory, gone when the process ends)\n"
         "  --access-ttl SECONDS  lifetime of access tokens (default 900)\n"
         "  --quiet               do not log requests\n"
         "  --starting-balance CENTS  balance of every new account (default 500)\n"
         "  --history-days N      days of history a new bank connection holds (default 90)\n"
         "  --daily-purchases N   everyday purchases on each of those days (default: 0 to 3\n"
         "                        at random); e.g. 370 days of 27 hold about 10,100\n"
         "  --card-payments       take top-ups by card through the card processor stand-in\n"
         "                        (default: top-ups are free development credits)\n"
         "  --beta-mode           refuse every top-up with 403 \"beta_mode\"\n";
}

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    // Only arguments starting with "--" are split at the first "=", so "--port=8080" becomes name
    // "--port" with value "8080"; "-h" forms are never split.
    if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // Prefers the inline value; otherwise it consumes the next argument by advancing i, so that
    // argument is not read again as an option even when it begins with "--".
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };

    // Help only sets a flag and parsing carries on, so a later bad argument still yields an error.
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--quiet") {
      options.quiet = true;
    } else if (name == "--card-payments") {
      options.card_payments = true;
    } else if (name == "--beta-mode") {
      options.beta_mode = true;
    } else if (name == "--port") {
      auto port = value();
      auto number = port ? parse_number(*port, 0, 65535) : std::nullopt;
      if (!number) return {std::nullopt, "--port needs a number from 0 to 65535"};
      options.port = static_cast<std::uint16_t>(*number);
    } else if (name == "--state") {
      auto path = value();
      if (!path || path->empty()) return {std::nullopt, "--state needs a file name"};
      options.state_path = *path;
    } else if (name == "--access-ttl") {
      auto ttl = value();
      // The upper bound is one year of seconds: 365 * 24 * 3600 = 31,536,000.
      auto number = ttl ? parse_number(*ttl, 1, 365LL * 24 * 3600) : std::nullopt;
      if (!number) return {std::nullopt, "--access-ttl needs a number of seconds from 1"};
      options.access_ttl_seconds = *number;
    } else if (name == "--starting-balance") {
      auto cents = value();
      auto number = cents ? parse_number(*cents, 0, 10'000'000) : std::nullopt;
      if (!number) return {std::nullopt, "--starting-balance needs a number of cents from 0"};
      options.starting_balance_cents = *number;
    } else if (name == "--history-days") {
      auto days = value();
      auto number = days ? parse_number(*days, 1, 36500) : std::nullopt;
      if (!number) return {std::nullopt, "--history-days needs a number of days from 1 to 36500"};
      options.history_days = *number;
    } else if (name == "--daily-purchases") {
      auto count = value();
      auto number = count ? parse_number(*count, 0, 1000) : std::nullopt;
      if (!number) return {std::nullopt, "--daily-purchases needs a number from 0 to 1000"};
      options.daily_purchases = *number;
    } else {
      // Positional arguments also land here, since every argument is matched by its full name.
      return {std::nullopt, "unknown option: " + name};
    }
  }
  return {options, {}};
}

}  // namespace sandbox
