#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace sandbox {

// The most deeply nested JSON a client may send. Payloads are flat; the limit
// keeps a hostile body from exhausting the stack while it is walked.
constexpr int kMaxJsonDepth = 32;

// Parses a request body that must be one JSON object.
// Throws ApiError 400 "invalid_json" for anything else.
Json parse_json_object(std::string_view body);

// Readers of object members. A member that is absent or null counts as
// absent; one of the wrong type throws ApiError 400 naming the member.
std::optional<std::string> optional_string(const Json& object, const char* name);
// Like optional_string, but absent or empty throws ApiError 400 "<name> is required".
std::string required_string(const Json& object, const char* name);
// Whole numbers only; 12.0 is accepted as 12, 12.5 is not.
std::optional<std::int64_t> optional_integer(const Json& object, const char* name);
std::optional<bool> optional_bool(const Json& object, const char* name);

// The text of a top-level member's value exactly as it stands in `body`, a
// JSON object that parse_json_object has accepted. When the name occurs more
// than once the last occurrence counts, as in the parsed object.
std::optional<std::string_view> raw_member(std::string_view body, std::string_view name);

}  // namespace sandbox
