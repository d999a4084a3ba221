/*
 * Runs a whole Service in memory behind its Router, with a millisecond clock that only the test
 * moves. The constructor copies Settings into a ServiceConfig whose clock reads a counter it
 * shares with the proxy. post and get build a Request and hand it to the router. invoke, call,
 * sign_up and link_bank add capability calls and gtest expectations on top of post_json. body_of
 * and jwt_claims turn responses and tokens into Json.
 */
#include "test_proxy.h"

#include <gtest/gtest.h>

#include "crypto.h"

namespace sandbox::testing {

// The counter sits behind a shared_ptr so that the clock lambda below holds the same value, and
// advance_seconds changes what the Service sees.
TestProxy::TestProxy(Settings settings) : m_now(std::make_shared<std::int64_t>(kStartMillis)) {
  ServiceConfig config;
  config.access_ttl_seconds = settings.access_ttl_seconds;
  config.starting_balance_cents = settings.starting_balance_cents;
  config.bank_history = settings.bank_history;
  config.card_payments = settings.card_payments;
  config.beta_mode = settings.beta_mode;
  config.password_cost = crypto::PasswordCost::minimal();
  config.clock = [now = m_now] { return *now; };
  m_service = std::make_unique<Service>(config);
  // The Router is built from a reference to the Service, so the Service must be created first.
  m_router = std::make_unique<Router>(*m_service);
}

Response TestProxy::request(Request request) { return m_router->handle(request); }

Response TestProxy::post(const std::string& path, const std::string& body,
                         const std::string& token) {
  Request request{"POST", path, "", {{"content-type", "application/json"}}, body};
  // An empty token sends no authorization header, as a signed-out caller would.
  if (!token.empty()) request.headers["authorization"] = "Bearer " + token;
  return m_router->handle(request);
}

Response TestProxy::get(const std::string& path_and_query, const std::string& token) {
  Request request;
  request.method = "GET";
  // For "/x?a=1" the path is "/x" and the query "a=1"; with no '?', substr(0, npos) keeps the
  // whole text and the query stays empty.
  auto mark = path_and_query.find('?');
  request.path = path_and_query.substr(0, mark);
  if (mark != std::string::npos) request.query = path_and_query.substr(mark + 1);
  if (!token.empty()) request.headers["authorization"] = "Bearer " + token;
  return m_router->handle(request);
}

Response TestProxy::invoke(const std::string& token, const std::string& capability,
                           const Json& payload) {
  return post_json("/api/capability", {{"capability", capability}, {"payload", payload}}, token);
}

Json TestProxy::call(const std::string& token, const std::string& capability, const Json& payload) {
  Response response = invoke(token, capability, payload);
  // A wrong status only records a failed expectation, so the parsed body is still returned and the
  // test goes on.
  EXPECT_EQ(response.status, 200) << capability << ": " << response.body;
  return body_of(response);
}

TestProxy::SignedIn TestProxy::sign_up(const std::string& email, const std::string& password) {
  Response response =
      post_json("/api/auth/register",
                {{"email", email}, {"password", password}, {"password_confirmation", password}});
  EXPECT_EQ(response.status, 201) << response.body;
  Json body = body_of(response);
  // A body without these fields yields empty strings rather than failing.
  return {body.value("token", ""), body.value("refresh_token", "")};
}

std::string TestProxy::link_bank(const std::string& token, const std::string& public_token,
                                 const std::string& institution_name) {
  Json payload = {{"public_token", public_token}, {"item_type", "depository"}};
  if (!institution_name.empty()) payload["institution_name"] = institution_name;
  return call(token, "exchange_token", payload).value("external_id", "");
}

Json body_of(const Response& response) {
  // Parsing with exceptions off returns a discarded value instead of throwing, which the next
  // lines check.
  Json body = Json::parse(response.body, nullptr, false);
  EXPECT_FALSE(body.is_discarded()) << "not JSON: " << response.body;
  return body.is_discarded() ? Json::object() : body;
}

Json jwt_claims(const std::string& token) {
  auto first = token.find('.');
  // The claims are the middle segment: for "h.p.s" first is 1 and second is 3, so only "p" is
  // decoded; a failed decode gives a null Json.
  auto second = token.find('.', first + 1);
  auto decoded = crypto::base64url_decode(token.substr(first + 1, second - first - 1));
  return decoded ? Json::parse(*decoded, nullptr, false) : Json();
}

}  // namespace sandbox::testing
