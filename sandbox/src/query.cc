/*
 * Splits a raw URL query on "&" into name and value pairs, cuts each pair at its first "=",
 * form-decodes both halves and keeps the pairs in order. get scans them linearly and returns the
 * first match, so in "a=1&a=2" a lookup of "a" yields "1".
 */
#include "query.h"

namespace sandbox {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string form_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      // A "%" decodes only when two hex digits follow, so "%41" becomes "A", while "%4G" or a
      // trailing "%" is kept as written.
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Query::Query(std::string_view raw) {
  while (!raw.empty()) {
    auto amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    // Empty pieces, such as the gap in "a&&b", are skipped; a piece without "=" keeps an empty
    // value.
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string name = form_decode(pair.substr(0, eq));
    std::string value =
        eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
    m_parameters.emplace_back(std::move(name), std::move(value));
  }
}

std::optional<std::string> Query::get(std::string_view name) const {
  for (const auto& [key, value] : m_parameters) {
    if (key == name) return value;
  }
  return std::nullopt;
}

}  // namespace sandbox
