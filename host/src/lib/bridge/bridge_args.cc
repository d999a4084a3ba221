/*
 * Reads named arguments from a call's JSON args, returning either the value or an error naming the
 * argument for the handler to return. string_arg refuses absent, null and non-string alike; the
 * optional readers treat absent and null as nothing.
 */
#include "bridge_args.h"

namespace quenfold {

Result<std::string> string_arg(const Call& call, const char* name) {
  const auto it = call.args.find(name);
  if (it == call.args.end() || !it->is_string()) {
    return error(std::string("argument \"") + name + "\" must be a string");
  }
  return it->get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const Call& call, const char* name) {
  const nlohmann::json* value = optional_arg(call, name);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return error(std::string("argument \"") + name + "\" must be a string");
  return std::optional<std::string>(value->get<std::string>());
}

const nlohmann::json* optional_arg(const Call& call, const char* name) {
  const auto it = call.args.find(name);
  return it == call.args.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace quenfold
