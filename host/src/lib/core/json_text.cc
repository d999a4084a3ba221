/*
 * Writes JSON string and number literals straight onto an output string; append_json_string first
 * repairs non-ASCII input to valid UTF-8 through to_valid_utf8, then escapes.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>

#include "utf8.h"

namespace quenfold {
namespace {

bool is_plain_ascii(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
  }
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  std::string repaired;
  // Pure ASCII is already valid UTF-8, so the repaired copy is made only when a high byte appears.
  if (!is_plain_ascii(text)) {
    repaired = to_valid_utf8(text);
    text = repaired;
  }
  out.push_back('"');
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes needing no escape are copied in runs instead of one by one.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run_start, i - run_start));
    run_start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
  }
  out.append(text.substr(run_start));
  out.push_back('"');
}

void append_json_number(std::string& out, int64_t value) {
  // 24 bytes hold the 20 characters of the most negative int64.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  // to_chars without a precision writes the shortest text that reads back as the same double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace quenfold
