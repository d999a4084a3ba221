/*
 * Turns a connection's external id and a stream position into an opaque cursor and back again. The
 * text "v1:<external_id>:<position>" is base64url-encoded. Decoding succeeds only for a cursor
 * made for the same connection, so a cursor from another connection is rejected instead of being
 * read as a position.
 */
#include "bank/sync_cursor.h"

#include <charconv>

#include "crypto.h"

namespace sandbox::bank {

namespace {
constexpr std::string_view kPrefix = "v1:";
}

// For example, ("abc", 42) encodes the text "v1:abc:42".
std::string encode_cursor(std::string_view external_id, std::int64_t position) {
  std::string text(kPrefix);
  text.append(external_id).append(":").append(std::to_string(position));
  return crypto::base64url_encode(text);
}

std::optional<std::int64_t> decode_cursor(std::string_view cursor, std::string_view external_id) {
  auto text = crypto::base64url_decode(cursor);
  if (!text) return std::nullopt;
  std::string expected_head = std::string(kPrefix) + std::string(external_id) + ":";
  // The text must be strictly longer than the head, so at least one character follows the final
  // colon.
  if (text->size() <= expected_head.size() ||
      text->compare(0, expected_head.size(), expected_head) != 0) {
    return std::nullopt;
  }
  std::string_view digits = std::string_view(*text).substr(expected_head.size());
  std::int64_t position = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
  // The digits must be consumed in full and must not overflow. A negative value such as "-5"
  // parses but is rejected, so the result is always 0 or greater.
  if (error != std::errc() || end != digits.data() + digits.size() || position < 0) {
    return std::nullopt;
  }
  return position;
}

}  // namespace sandbox::bank
