/*
 * Reads JSON request bodies. parse_json_object first screens nesting depth with a character scan,
 * then parses and insists on an object. The optional_ and required_ readers fetch typed members
 * and throw ApiError 400 on a mismatch. raw_member scans the original text with the skip helpers
 * and returns a member's value unparsed, byte for byte.
 */
#include "json_body.h"

#include <cmath>

#include "api_error.h"

namespace sandbox {

namespace {

// Nesting depth of the text, counted outside strings. Runs before the parser
// so that a deep body is refused without building it.
bool nesting_within(std::string_view text, int limit) {
  // Brackets inside strings do not count. A backslash skips the next character, so an escaped
  // quote does not end the string. For example, {"a":"[[["} reaches depth 1 only.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// `i` is at an opening quote; returns the index after the closing one.
std::size_t skip_string(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  // An unterminated string runs to the end of the text.
  return text.size();
}

// `i` is at the first character of a value; returns the index after it.
std::size_t skip_value(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return skip_string(text, i);
  if (text[i] == '{' || text[i] == '[') {
    // Strings are skipped whole so that brackets inside them are not counted. The value ends where
    // depth returns to zero.
    int depth = 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '"') {
        i = skip_string(text, i);
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
      ++i;
    }
    return i;
  }
  // Numbers, true, false and null end at the first comma, closing bracket or space.
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
         !is_space(text[i])) {
    ++i;
  }
  return i;
}

const Json* member(const Json& object, const char* name) {
  auto it = object.find(name);
  // A null member is returned as absent, which is why every reader treats null like a missing
  // member.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

Json parse_json_object(std::string_view body) {
  if (!nesting_within(body, kMaxJsonDepth)) {
    throw ApiError(400, "Request body is nested too deeply", "invalid_json");
  }
  Json value = Json::parse(body, nullptr, false);
  if (value.is_discarded()) throw ApiError(400, "Request body is not valid JSON", "invalid_json");
  if (!value.is_object()) {
    throw ApiError(400, "Request body must be a JSON object", "invalid_json");
  }
  return value;
}

std::optional<std::string> optional_string(const Json& object, const char* name) {
  const Json* value = member(object, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throw_bad_request(std::string(name) + " must be a string");
  return value->get<std::string>();
}

std::string required_string(const Json& object, const char* name) {
  auto value = optional_string(object, name);
  if (!value || value->empty()) throw_bad_request(std::string(name) + " is required");
  return *value;
}

std::optional<std::int64_t> optional_integer(const Json& object, const char* name) {
  const Json* value = member(object, name);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    double number = value->get<double>();
    // Beyond 2^53 a double no longer names one whole number.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15) {
      return static_cast<std::int64_t>(number);
    }
  }
  throw_bad_request(std::string(name) + " must be a whole number");
}

std::optional<std::string_view> raw_member(std::string_view body, std::string_view name) {
  // A leading UTF-8 byte order mark is skipped so that the scan starts at the object.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  std::size_t i = skip_space(body, 0);
  if (i >= body.size() || body[i] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  i = skip_space(body, i + 1);
  while (i < body.size() && body[i] == '"') {
    std::size_t key_end = skip_string(body, i);
    Json key = Json::parse(body.substr(i, key_end - i), nullptr, false);
    i = skip_space(body, key_end);
    if (i >= body.size() || body[i] != ':') return std::nullopt;
    std::size_t start = skip_space(body, i + 1);
    std::size_t end = skip_value(body, start);
    if (key.is_string() && key.get_ref<const std::string&>() == name) {
      // Each match overwrites `found`, so the last duplicate wins: {"a":1,"a":2} gives "2".
      found = body.substr(start, end - start);
    }
    i = skip_space(body, end);
    // Anything but a comma after a value ends the scan, including the closing brace.
    if (i >= body.size() || body[i] != ',') break;
    i = skip_space(body, i + 1);
  }
  return found;
}

std::optional<bool> optional_bool(const Json& object, const char* name) {
  const Json* value = member(object, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) throw_bad_request(std::string(name) + " must be true or false");
  return value->get<bool>();
}

}  // namespace sandbox
