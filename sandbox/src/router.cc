/*
 * Matches each request against a fixed table of method and path pairs and runs the chosen handler
 * inside a database transaction. Router::handle takes a mutex so that only one request runs at a
 * time. It sends OPTIONS to the preflight answer without dispatching, then adds a Bearer challenge
 * to every 401 and CORS headers to every answer. dispatch tells an unknown path (404) apart from a
 * known path asked for with another method (405).
 */
#include "router.h"

#include <iostream>
#include <string_view>

#include "api_error.h"
#include "auth_api.h"
#include "capability_api.h"
#include "card/card_processor_api.h"
#include "cors.h"
#include "service.h"
#include "usage_api.h"

namespace sandbox {

namespace {

Response handle_health(Service&, const Request&) {
  return json_response(200, {{"ok", true}, {"service", "sandbox-proxy"}});
}

struct Route {
  std::string_view method;
  std::string_view path;
  Response (*handler)(Service&, const Request&);
};

// Paths match exactly, with no prefix matching, so "/v3/" serves only that path and each card file
// needs its own entry.
constexpr Route kRoutes[] = {
    {"POST", "/api/auth/register", handle_register},
    {"POST", "/api/auth/login", handle_login},
    {"POST", "/api/auth/refresh", handle_refresh},
    {"POST", "/api/auth/logout", handle_logout},
    {"POST", "/api/auth/forgot_password", handle_forgot_password},
    {"POST", "/api/capability", handle_capability},
    {"GET", "/api/capability/quote", handle_quote},
    {"GET", "/api/usage/log", handle_usage_log},
    {"GET", "/api/usage/summary", handle_usage_summary},
    {"GET", "/health", handle_health},
    {"GET", "/v3/", card::handle_web_file},
    {"GET", "/v3/card-field.html", card::handle_web_file},
    {"GET", "/v3/card-field.js", card::handle_web_file},
    {"GET", "/v3/challenge.html", card::handle_web_file},
    {"GET", "/v3/challenge.js", card::handle_web_file},
    {"POST", "/v3/confirm", card::handle_confirm},
    {"POST", "/v3/authenticate", card::handle_authenticate},
};

}  // namespace

Router::Router(Service& service) : m_service(service) {}

Response Router::handle(const Request& request) {
  std::lock_guard lock(m_mutex);
  Response response = request.method == "OPTIONS" ? preflight_response(request) : dispatch(request);
  // Applied after dispatch, so a 401 from a handler's own response or from a caught ApiError gets
  // the header.
  if (response.status == 401) response.set_header("WWW-Authenticate", "Bearer");
  apply_cors(request, response);
  return response;
}

Response Router::dispatch(const Request& request) {
  const Route* route = nullptr;
  std::string allowed;
  // Every entry for the path adds its method to the allowed list. For GET on "/v3/confirm" the
  // answer is 405 with "Allow: POST, OPTIONS".
  for (const auto& candidate : kRoutes) {
    if (candidate.path != request.path) continue;
    if (candidate.method == request.method) route = &candidate;
    allowed += (allowed.empty() ? "" : ", ") + std::string(candidate.method);
  }
  if (allowed.empty()) return json_response(404, {{"error", "Not found"}, {"code", "not_found"}});
  if (route == nullptr) {
    Response response =
        json_response(405, {{"error", "Method not allowed"}, {"code", "method_not_allowed"}});
    response.set_header("Allow", allowed + ", OPTIONS");
    return response;
  }

  try {
    Transaction transaction(m_service.db());
    Response response = route->handler(m_service, request);
    // Commit is reached only when the handler returns, so a throw leaves the transaction
    // uncommitted, whatever the handler has already written.
    transaction.commit();
    return response;
  } catch (const ApiError& error) {
    // ApiError is caught first, so it keeps its own status and body instead of becoming a 500.
    return json_response(error.status(), error.body());
  } catch (const std::exception& error) {
    // Messages of this kind come from SQLite or the JSON library and hold no
    // request data.
    std::cerr << "[sandbox-proxy] internal error: " << error.what() << std::endl;
    return json_response(500, {{"error", "Internal server error"}, {"code", "internal_error"}});
  }
}

}  // namespace sandbox
