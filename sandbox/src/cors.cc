/*
 * Decides which browser origins receive CORS headers and builds preflight answers. An origin is
 * echoed back only when origin_allowed accepts it: "null", http or https on a loopback host, or
 * another scheme with a host part and no path. Every response varies on Origin.
 */
#include "cors.h"

namespace sandbox {

namespace {

// Drops the port but keeps IPv6 brackets, so "[::1]:8080" compares as "[::1]".
bool loopback_host(std::string_view host_and_port) {
  std::string_view host = host_and_port;
  if (host.starts_with("[")) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace

bool origin_allowed(std::string_view origin) {
  if (origin == "null") return true;
  auto separator = origin.find("://");
  if (separator == std::string_view::npos || separator == 0) return false;
  std::string scheme = to_lower(origin.substr(0, separator));
  std::string_view rest = origin.substr(separator + 3);
  if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
  if (scheme == "http" || scheme == "https") return loopback_host(rest);
  return true;
}

void apply_cors(const Request& request, Response& response) {
  response.set_header("Vary", "Origin");
  std::string origin = request.header("origin");
  if (!origin.empty() && origin_allowed(origin)) {
    response.set_header("Access-Control-Allow-Origin", origin);
  }
}

Response preflight_response(const Request& request) {
  Response response;
  response.status = 204;
  apply_cors(request, response);
  // Methods, headers and max-age are added only for an allowed origin. Otherwise the 204 carries
  // just Vary.
  if (!response.header("Access-Control-Allow-Origin").empty()) {
    response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept");
    response.set_header("Access-Control-Max-Age", "600");
  }
  return response;
}

}  // namespace sandbox
