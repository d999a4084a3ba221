#include "deep_link.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace quenfold {

std::string url_scheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (char& c : scheme) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    c = static_cast<char>(std::tolower(u));
  }
  return scheme;
}

bool parses_as_url(std::string_view text) {
  if (url_scheme(text).empty()) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

std::optional<std::string> deep_link_from_command_line(const std::vector<std::string>& argv,
                                                       std::string_view scheme) {
  if (argv.size() != 2) return std::nullopt;
  const std::string& arg = argv[1];
  if (!parses_as_url(arg) || url_scheme(arg) != scheme) return std::nullopt;
  return arg;
}

bool shell_open_allowed(std::string_view url) {
  // ECMAScript \w is ASCII [A-Za-z0-9_], as in the page's own check.
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  // "." does not match line terminators; the whole string must be covered
  // only up to the first one, as a search from the start would.
  return std::regex_search(url.begin(), url.end(), pattern);
}

}  // namespace quenfold
