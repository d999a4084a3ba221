#include "deep_link.h"

#include <algorithm>
#include <cctype>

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

namespace {

bool is_word_char(char c) {
  // ECMAScript \w: ASCII letters, digits and "_" only.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 && (std::isalnum(u) || c == '_');
}

// ECMAScript "." stops at line terminators: LF, CR, U+2028 and U+2029.
bool starts_with_line_terminator(std::string_view text) {
  return text.starts_with('\n') || text.starts_with('\r') || text.starts_with("\u2028") ||
         text.starts_with("\u2029");
}

}  // namespace

bool shell_open_allowed(std::string_view url) {
  if (url.size() > kMaxShellOpenUrlBytes) return false;
  // ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ as a search from the start,
  // without a backtracking engine: after the prefix, one word character and
  // then any character that is not a line terminator (the word run can give
  // its last character back to ".+").
  for (const std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (!url.starts_with(prefix)) continue;
    const std::string_view rest = url.substr(prefix.size());
    if (rest.size() < 2 || !is_word_char(rest[0])) continue;
    if (!starts_with_line_terminator(rest.substr(1))) return true;
  }
  return false;
}

}  // namespace quenfold
