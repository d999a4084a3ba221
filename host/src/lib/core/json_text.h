// Small helpers that append JSON text directly, for replies that are built
// faster by hand than through a document (rows of a select).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenfold {

// Appends `text` as a JSON string literal; invalid UTF-8 becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);
void append_json_number(std::string& out, int64_t value);
// Non-finite values are written as null.
void append_json_number(std::string& out, double value);

}  // namespace quenfold
