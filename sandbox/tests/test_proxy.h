#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "http_types.h"
#include "json.h"
#include "router.h"
#include "service.h"

namespace sandbox::testing {

// A whole service in memory with a clock the test moves, driven through the
// router exactly as the HTTP server drives it.
class TestProxy {
 public:
  struct Settings {
    std::int64_t access_ttl_seconds = 900;
    std::int64_t starting_balance_cents = 500;
    bank::HistoryShape bank_history = {};
    bool card_payments = false;
    bool beta_mode = false;
  };
  // 2024-03-15T12:00:00Z
  static constexpr std::int64_t kStartMillis = 1710504000000;

  TestProxy() : TestProxy(Settings{}) {}
  explicit TestProxy(Settings settings);

  Response post(const std::string& path, const std::string& body, const std::string& token = "");
  Response post_json(const std::string& path, const Json& body, const std::string& token = "") {
    return post(path, body.dump(), token);
  }
  Response get(const std::string& path_and_query, const std::string& token = "");
  Response request(Request request);

  // POST /api/capability with {capability, payload}.
  Response invoke(const std::string& token, const std::string& capability,
                  const Json& payload = Json::object());
  // invoke() that must succeed; its result.
  Json call(const std::string& token, const std::string& capability,
            const Json& payload = Json::object());

  struct SignedIn {
    std::string token;
    std::string refresh_token;
  };
  SignedIn sign_up(const std::string& email = "ada@example.com",
                   const std::string& password = "correct horse");
  // exchange_token with that public token; the new connection's external id.
  std::string link_bank(const std::string& token, const std::string& public_token,
                        const std::string& institution_name = "");

  void advance_seconds(std::int64_t seconds) { *m_now += seconds * 1000; }
  std::int64_t now_millis() const { return *m_now; }
  Service& service() { return *m_service; }

 private:
  std::shared_ptr<std::int64_t> m_now;
  std::unique_ptr<Service> m_service;
  std::unique_ptr<Router> m_router;
};

// The response body as JSON; a failed expectation when it is not JSON.
Json body_of(const Response& response);

// The claims of a JWT, read without checking it.
Json jwt_claims(const std::string& token);

}  // namespace sandbox::testing
