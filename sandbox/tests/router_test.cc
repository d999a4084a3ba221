/*
 * Exercises Router through TestProxy with parsed requests. It covers malformed JSON bodies,
 * payload members of the wrong type, unknown capabilities, paths and methods, CORS answers for
 * each origin, and signed capability envelopes. Each test builds its own proxy and, where a route
 * needs one, a signed-up user whose token goes with every call. A failure then comes from the body
 * under test, not from authentication. signed_envelope signs the way the client does, using
 * libsodium, so verification can be tried with valid, altered and malformed signatures.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "cors.h"
#include "crypto.h"
#include "test_proxy.h"

namespace sandbox::testing {
namespace {

TEST(Router, MalformedBodiesGetA400WithAJsonError) {
  struct Case {
    const char* path;
    std::string body;
  };
  // 200000 brackets nest arrays 100000 deep, and the test expects a 400 for it like any other bad
  // body.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The literal holds a NUL inside the capability name. Taking sizeof minus 1 keeps that NUL and
  // drops only the terminator; a string built from the pointer would stop at the NUL.
  const char raw_nul[] = "{\"capability\": \"get_\0balance\"}";
  // The cases are empty and truncated text, non-object JSON, trailing text, wrong member types, a
  // lone UTF-16 surrogate escape, and envelopes with a missing, non-string or non-object member.
  const Case cases[] = {
      {"/api/auth/login", ""},
      {"/api/auth/login", "{"},
      {"/api/auth/login", "[]"},
      {"/api/auth/login", "null"},
      {"/api/auth/login", "{\"email\": \"a@b.c\", \"password\": \"x\"} trailing"},
      {"/api/auth/login", "{\"email\": 5, \"password\": \"secret123\"}"},
      {"/api/auth/register", "{\"email\": [\"a@b.c\"]}"},
      {"/api/auth/register", "{\"email\": \"\\ud800\"}"},
      {"/api/auth/refresh", "{}"},
      {"/api/auth/refresh", "{\"refresh_token\": {}}"},
      {"/api/auth/forgot_password", "{\"email\": true}"},
      {"/api/auth/logout", "{\"refresh_token\": 7}"},
      {"/api/capability", deep},
      {"/api/capability", "{\"payload\": {}}"},
      {"/api/capability", "{\"capability\": 5}"},
      {"/api/capability", "{\"capability\": \"get_balance\", \"payload\": [1]}"},
      {"/api/capability", "{\"capability\": \"get_balance\", \"payload\": \"x\"}"},
      {"/api/capability", std::string(raw_nul, sizeof raw_nul - 1)},
  };
  TestProxy proxy;
  auto session = proxy.sign_up();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body.substr(0, 60));
    Response response = proxy.post(c.path, c.body, session.token);
    // Every case must give a 400 with a JSON body whose error is a string, never a crash or
    // another content type.
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_TRUE(body_of(response)["error"].is_string());
  }
}

TEST(Router, PayloadMembersOfTheWrongTypeAreRefusedNotCharged) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  // A linked bank gives the sync and transaction cases a real external_id, so they fail on the bad
  // member rather than on an unknown connection.
  std::string external_id = proxy.link_bank(session.token, "public-sandbox-types");
  struct Case {
    const char* capability;
    Json payload;
  };
  // Fifteen cases: wrong types, empty products, a count of 0 or 1e300, a missing end_date, a start
  // after the end, a negative offset and a zero limit.
  const Case cases[] = {
      {"link_session", {{"products", "transactions"}}},
      {"link_session", {{"products", Json::array()}}},
      {"link_session", {{"products", {1, 2}}}},
      {"exchange_token", Json::object()},
      {"exchange_token", {{"public_token", {"public-x"}}}},
      {"get_accounts", {{"external_id", 12}}},
      {"sync_transactions", {{"external_id", external_id}, {"cursor", 3}}},
      {"sync_transactions", {{"external_id", external_id}, {"count", 0}}},
      {"sync_transactions", {{"external_id", external_id}, {"count", 1e300}}},
      {"get_transactions", {{"external_id", external_id}, {"start_date", "2024-01-01"}}},
      {"get_transactions",
       {{"external_id", external_id}, {"start_date", 20240101}, {"end_date", "2024-02-01"}}},
      {"get_transactions",
       {{"external_id", external_id}, {"start_date", "2024-03-01"}, {"end_date", "2024-02-01"}}},
      {"get_transactions",
       {{"external_id", external_id},
        {"start_date", "2024-01-01"},
        {"end_date", "2024-02-01"},
        {"offset", -1}}},
      {"get_usage_logs", {{"limit", "50"}}},
      {"get_usage_logs", {{"limit", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.capability) + " " + c.payload.dump());
    Response response = proxy.invoke(session.token, c.capability, c.payload);
    EXPECT_EQ(response.status, 400);
    EXPECT_TRUE(body_of(response)["error"].is_string());
  }
  // A call count of 1 means none of the fifteen refused calls was logged.
  EXPECT_EQ(proxy.call(session.token, "get_usage_logs")["total_calls"], 1);
}

TEST(Router, UnknownCapabilitiesPathsAndMethods) {
  TestProxy proxy;
  auto session = proxy.sign_up();

  Response unknown = proxy.invoke(session.token, "verify_income", {{"external_id", "x"}});
  // With a valid token, an unknown name is a 404 whose message echoes the name.
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(body_of(unknown)["code"], "unknown_capability");
  EXPECT_EQ(body_of(unknown)["error"], "Unknown capability: verify_income");
  // Authentication comes first.
  EXPECT_EQ(proxy.invoke("", "verify_income").status, 401);

  Response missing = proxy.get("/api/nothing", session.token);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(body_of(missing)["code"], "not_found");

  // The capability route takes only POST. A GET gets 405, with an Allow header listing the methods
  // it does take.
  Response wrong_method = proxy.get("/api/capability", session.token);
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(wrong_method.header("Allow"), "POST, OPTIONS");
}

TEST(Router, CorsAnswersTheProgramsOriginsOnly) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  // Allowed: loopback hosts with any port or scheme, the app schemes and the literal "null".
  // Refused: other hosts, look-alike hosts that only begin with a loopback name, an origin with no
  // scheme, and one with a path.
  const Case cases[] = {
      {"http://127.0.0.1:47629", true},
      {"http://localhost:5173", true},
      {"https://127.0.0.1", true},
      {"http://[::1]:47629", true},
      {"quenfold-app://localhost", true},
      {"app://-", true},
      {"null", true},
      {"https://example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://localhost.example.com:80", false},
      {"127.0.0.1:47629", false},
      {"http://127.0.0.1:47629/path", false},
  };
  TestProxy proxy;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(origin_allowed(c.origin), c.allowed);

    Request preflight{"OPTIONS",
                      "/api/capability",
                      "",
                      {{"origin", c.origin},
                       {"access-control-request-method", "POST"},
                       {"access-control-request-headers", "authorization,content-type"}},
                      ""};
    Response answer = proxy.request(preflight);
    // A preflight gets 204 for every origin. A refused origin just gets no
    // Access-Control-Allow-Origin, which the header helper returns as empty.
    EXPECT_EQ(answer.status, 204);
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    if (c.allowed) {
      EXPECT_EQ(answer.header("Access-Control-Allow-Headers"),
                "Authorization, Content-Type, Accept");
    }

    // A failing login still carries the CORS headers. Vary: Origin is present whether or not the
    // origin was allowed, since the answer depends on it.
    Request call{"POST", "/api/auth/login", "", {{"origin", c.origin}}, "{}"};
    Response refused = proxy.request(call);
    EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    EXPECT_EQ(refused.header("Vary"), "Origin");
  }
}

// Signs like the client library: "<capability>:<payload as compact JSON>".
Json signed_envelope(const std::string& capability, const std::string& payload_text,
                     const unsigned char* public_key, const unsigned char* secret_key) {
  // The signature covers the capability and the payload text together, so the same signature on
  // another capability fails.
  std::string canonical = capability + ":" + payload_text;
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(canonical.data()),
                       canonical.size(), secret_key);
  auto base64 = [](const unsigned char* bytes, std::size_t size) {
    // sodium_base64_ENCODED_LEN counts the terminating NUL, and the resize below drops it from the
    // string.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
  };
  return {{"algorithm", "ed25519"},
          {"public_key", base64(public_key, crypto_sign_PUBLICKEYBYTES)},
          {"value", base64(signature, crypto_sign_BYTES)}};
}

TEST(Router, SignedEnvelopesAreVerifiedAgainstThePayloadAsSent) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);

  // Members out of alphabetical order, as a client may build them.
  const std::string payload = R"({"limit":5,"external_id":"café"})";
  Json signature = signed_envelope("get_usage_logs", payload, public_key, secret_key);
  // Splices the payload text into the body unchanged, so the server receives exactly the bytes
  // that were signed.
  auto envelope = [&](const std::string& capability, const std::string& body, const Json& sig) {
    return R"({"capability":")" + capability + R"(","payload":)" + body + R"(,"signature":)" +
           sig.dump() + "}";
  };

  EXPECT_EQ(
      proxy.post("/api/capability", envelope("get_usage_logs", payload, signature), session.token)
          .status,
      200);

  // Numbers as a browser writes them, which the JSON library would write
  // otherwise ("1e-07", "1.2345678901234568e+20"): the text sent is what counts.
  for (const std::string browser_payload :
       {R"({"limit":5,"ratio":1e-7})", R"({"limit":5,"big":123456789012345680000})",
        R"({"limit":5,"note":"a \"quoted\" \\ path","nested":{"x":[1,{"y":"}"}]}})"}) {
    Json browser_signature =
        signed_envelope("get_usage_logs", browser_payload, public_key, secret_key);
    EXPECT_EQ(
        proxy
            .post("/api/capability", envelope("get_usage_logs", browser_payload, browser_signature),
                  session.token)
            .status,
        200)
        << browser_payload;
  }

  // Changing one value under the original signature gives a well-formed but wrong signature, which
  // gets 403 rather than 400.
  Response tampered = proxy.post(
      "/api/capability",
      envelope("get_usage_logs", R"({"limit":6,"external_id":"café"})", signature), session.token);
  EXPECT_EQ(tampered.status, 403);
  EXPECT_EQ(body_of(tampered)["code"], "invalid_signature");
  EXPECT_EQ(
      proxy.post("/api/capability", envelope("get_balance", payload, signature), session.token)
          .status,
      403);

  // Malformed signatures get 400 with the same code. The cases are an unknown algorithm, a key
  // that is too short, a value that is not base64, and a string in place of the object.
  Json wrong_algorithm = signature;
  wrong_algorithm["algorithm"] = "rsa";
  Json short_key = signature;
  short_key["public_key"] = "AAAA";
  Json not_base64 = signature;
  not_base64["value"] = "***";
  for (const Json& bad : {wrong_algorithm, short_key, not_base64, Json("x")}) {
    Response response =
        proxy.post("/api/capability", envelope("get_usage_logs", payload, bad), session.token);
    EXPECT_EQ(response.status, 400) << bad.dump();
    EXPECT_EQ(body_of(response)["code"], "invalid_signature");
  }
}

}  // namespace
}  // namespace sandbox::testing
