#pragma once

#include <string_view>

#include "http_types.h"

namespace sandbox {

// Cross-origin access for the desktop program's pages. Requests carry bearer
// tokens, never cookies, so CORS guards no ambient credential here; it keeps
// remote web sites out all the same. Allowed: pages of an application scheme
// (any scheme but http and https, and the opaque origin "null") and http(s)
// pages served from the loopback interface, such as the program's local asset
// server.
bool origin_allowed(std::string_view origin);

// Adds Access-Control-Allow-Origin for an allowed Origin of the request.
void apply_cors(const Request& request, Response& response);

// The answer to an OPTIONS preflight.
Response preflight_response(const Request& request);

}  // namespace sandbox
