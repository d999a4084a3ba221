#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox::bank {

// A sync cursor is opaque to clients: it names a position in one
// connection's stream of bank events.
std::string encode_cursor(std::string_view external_id, std::int64_t position);
// The position, when the cursor was made for this connection.
std::optional<std::int64_t> decode_cursor(std::string_view cursor, std::string_view external_id);

}  // namespace sandbox::bank
