/*
 * Repairs byte strings to valid UTF-8 and decodes percent escapes. valid_sequence checks one
 * sequence against the UTF-8 lead-byte ranges and second-byte ranges. to_valid_utf8 walks the
 * input with it, copying valid sequences and replacing each maximal invalid subpart once.
 * percent_decode turns %XX escapes into raw bytes first, then passes the result to that repair.
 */
#include "utf8.h"

namespace quenfold {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence starting at `i`, or 0 with `invalid_len`
// set to the length of the maximal invalid subpart (at least 1).
size_t valid_sequence(std::string_view s, size_t i, size_t& invalid_len) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  invalid_len = 1;
  if (c < 0x80) return 1;
  size_t need;
  // The allowed range of the second byte narrows for four lead bytes, which excludes overlong
  // forms, surrogates and values above U+10FFFF; later bytes keep 80..BF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    // A sequence cut off by the end counts as invalid over the bytes seen so far: E2 82 at the end
    // gives invalid_len 2, so both bytes get one replacement.
    if (i + k >= s.size()) return 0;
    const unsigned char next = b(i + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    // E0 80 fails here with invalid_len still 1, so E0 and 80 are replaced separately.
    if (next < min || next > max) return 0;
    invalid_len = k + 1;
  }
  return need + 1;
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t invalid_len;
    const size_t len = valid_sequence(bytes, i, invalid_len);
    if (len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      // One replacement for the lead byte and the continuation bytes that
      // were still valid.
      out.append(kReplacement);
      i += invalid_len;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return to_valid_utf8(bytes);
}

}  // namespace quenfold
