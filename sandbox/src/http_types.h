#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.h"

namespace sandbox {

// One HTTP request as the router sees it, independent of the server library.
struct Request {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // raw text after "?", empty when none
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The header's value, or the empty string. `name` is matched case-insensitively.
  std::string header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Replaces any earlier value of the header.
  void set_header(std::string name, std::string value);
  std::string header(std::string_view name) const;
};

// A response with a compact JSON body and the headers every API answer carries.
Response json_response(int status, const Json& body);

std::string to_lower(std::string_view text);

}  // namespace sandbox
