// Readers of a call's arguments: the value, or an error naming the argument
// and what it must be, for the handler to return.
//
//   auto path = string_arg(call, "path");
//   if (!path) return path.error();   // 'fs.exists: argument "path" must be a string'
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridge.h"
#include "result.h"

namespace quenfold {

Result<std::string> string_arg(const Call& call, const char* name);
// Absent or null: nothing; otherwise it must be a string.
Result<std::optional<std::string>> optional_string_arg(const Call& call, const char* name);
// The argument, or null when it is absent or null.
const nlohmann::json* optional_arg(const Call& call, const char* name);

}  // namespace quenfold
