/*
 * Matches header names case-insensitively through to_lower, for both lookup and replacement, and
 * builds JSON responses with fixed headers.
 */
#include "http_types.h"

#include <algorithm>
#include <cctype>

namespace sandbox {

std::string to_lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string Request::header(std::string_view name) const {
  auto it = headers.find(to_lower(name));
  return it == headers.end() ? std::string() : it->second;
}

void Response::set_header(std::string name, std::string value) {
  std::string key = to_lower(name);
  // Every case variant is removed and the new pair is appended, so a replaced header moves behind
  // the others.
  std::erase_if(headers, [&](const auto& header) { return to_lower(header.first) == key; });
  headers.emplace_back(std::move(name), std::move(value));
}

std::string Response::header(std::string_view name) const {
  std::string key = to_lower(name);
  for (const auto& [header_name, value] : headers) {
    if (to_lower(header_name) == key) return value;
  }
  return {};
}

Response json_response(int status, const Json& body) {
  Response response;
  response.status = status;
  // The output is compact. Invalid UTF-8 in strings is replaced instead of making dump throw.
  response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  response.set_header("Content-Type", "application/json; charset=utf-8");
  // Bodies carry tokens and account data: no cache may keep them.
  response.set_header("Cache-Control", "no-store");
  return response;
}

}  // namespace sandbox
