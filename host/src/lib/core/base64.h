// Standard base64 (RFC 4648 section 4), used to carry bytes across the bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenfold {

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quenfold
