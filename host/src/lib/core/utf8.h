// UTF-8 repair: every maximal invalid subsequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace quenfold {

std::string to_valid_utf8(std::string_view bytes);

// Decodes %XX escapes to bytes (a "%" not followed by two hex digits stays as
// it is), then repairs the result to valid UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace quenfold
