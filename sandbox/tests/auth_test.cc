/*
 * Exercises the sign-up, login, refresh, logout and password-reset endpoints through a TestProxy,
 * together with access token checks. Tests read claims straight from issued tokens and move the
 * proxy's clock to reach expiry boundaries. Several tests compare whole response bodies to show
 * that known and unknown addresses get the same answer.
 */
#include <gtest/gtest.h>

#include "crypto.h"
#include "jwt.h"
#include "test_proxy.h"

namespace sandbox::testing {
namespace {

Response refresh(TestProxy& proxy, const std::string& refresh_token) {
  return proxy.post_json("/api/auth/refresh", {{"refresh_token", refresh_token}});
}

TEST(Auth, RegisterIssuesTokensForTheNewUserWithAStartingBalance) {
  TestProxy proxy;
  auto first = proxy.sign_up("first@example.com");
  auto second = proxy.sign_up("second@example.com");

  Json claims = jwt_claims(second.token);
  // The second account gets id 2. exp is the start time in seconds plus the default 900-second
  // lifetime.
  EXPECT_EQ(claims["actor_id"], 2);
  EXPECT_EQ(claims["exp"], TestProxy::kStartMillis / 1000 + 900);
  EXPECT_FALSE(second.refresh_token.empty());
  EXPECT_NE(first.refresh_token, second.refresh_token);
  // 500 cents is the default starting balance.
  EXPECT_EQ(proxy.call(second.token, "get_balance")["balance_cents"], 500.0);
}

TEST(Auth, RegisterListsEveryProblemWithTheDetails) {
  struct Case {
    const char* email;
    const char* password;
    const char* confirmation;
    std::vector<std::string> errors;
  };
  // The taken case differs from the stored address only by spaces and letter case, so addresses
  // are trimmed and lower-cased before the check. The last case shows every problem reported
  // together, in field order.
  const Case cases[] = {
      {"", "long enough", "long enough", {"Email can't be blank"}},
      {"no-at-sign.example.com", "long enough", "long enough", {"Email is invalid"}},
      {"two@@example.com", "long enough", "long enough", {"Email is invalid"}},
      {"  TAKEN@Example.com ", "long enough", "long enough", {"Email has already been taken"}},
      {"new@example.com", "short", "short", {"Password is too short (minimum is 8 characters)"}},
      {"new@example.com",
       "long enough",
       "long enougH",
       {"Password confirmation doesn't match Password"}},
      {"bad",
       "short",
       "other",
       {"Email is invalid", "Password is too short (minimum is 8 characters)",
        "Password confirmation doesn't match Password"}},
  };
  TestProxy proxy;
  proxy.sign_up("taken@example.com");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.email);
    Response response = proxy.post_json(
        "/api/auth/register",
        {{"email", c.email}, {"password", c.password}, {"password_confirmation", c.confirmation}});
    EXPECT_EQ(response.status, 422);
    Json body = body_of(response);
    EXPECT_EQ(body["errors"], Json(c.errors));
    std::string joined;
    for (const auto& error : c.errors) joined += (joined.empty() ? "" : ", ") + error;
    // The single error string is the list joined with ", ".
    EXPECT_EQ(body["error"], joined);
  }
}

TEST(Auth, LoginTellsNeitherWrongPasswordNorUnknownAddressApart) {
  TestProxy proxy;
  proxy.sign_up("ada@example.com", "correct horse");

  Response good = proxy.post_json("/api/auth/login",
                                  {{"email", " ADA@example.com"}, {"password", "correct horse"}});
  EXPECT_EQ(good.status, 200);
  EXPECT_EQ(jwt_claims(body_of(good)["token"])["actor_id"], 1);

  // This password differs only in the case of its first letter, so passwords compare
  // case-sensitively.
  Response wrong_password = proxy.post_json(
      "/api/auth/login", {{"email", "ada@example.com"}, {"password", "Correct horse"}});
  Response unknown = proxy.post_json("/api/auth/login",
                                     {{"email", "bob@example.com"}, {"password", "correct horse"}});
  EXPECT_EQ(wrong_password.status, 401);
  EXPECT_EQ(body_of(wrong_password)["error"], "Invalid email or password");
  EXPECT_EQ(unknown.status, 401);
  // The bodies are byte-for-byte equal, so the answer does not reveal whether the address exists.
  EXPECT_EQ(unknown.body, wrong_password.body);
}

TEST(Auth, RefreshRotatesTheTokenAndReuseRevokesTheSession) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  // A second sign-in of the same user, used at the end to show that revocation stays inside one
  // session.
  auto other_session = proxy.post_json(
      "/api/auth/login", {{"email", "ada@example.com"}, {"password", "correct horse"}});

  Response rotated = refresh(proxy, session.refresh_token);
  ASSERT_EQ(rotated.status, 200);
  std::string second_refresh = body_of(rotated)["refresh_token"];
  std::string second_access = body_of(rotated)["token"];
  EXPECT_NE(second_refresh, session.refresh_token);
  EXPECT_EQ(proxy.invoke(second_access, "get_balance").status, 200);

  // The spent token comes back: someone else holds the chain.
  Response reuse = refresh(proxy, session.refresh_token);
  EXPECT_EQ(reuse.status, 401);
  EXPECT_EQ(body_of(reuse)["code"], "refresh_token_reused");

  // The newer token is now refused as revoked, not reused, because rotate checks revocation first.
  Response after = refresh(proxy, second_refresh);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(body_of(after)["code"], "session_revoked");
  // This access token has not expired yet, but it is refused because its session is revoked.
  Response revoked_access = proxy.invoke(second_access, "get_balance");
  EXPECT_EQ(revoked_access.status, 401);
  EXPECT_EQ(body_of(revoked_access)["code"], "session_revoked");

  // Other sign-ins of the same user live on.
  EXPECT_EQ(proxy.invoke(body_of(other_session)["token"], "get_balance").status, 200);
  EXPECT_EQ(refresh(proxy, body_of(other_session)["refresh_token"]).status, 200);
}

TEST(Auth, AccessTokensExpireAndRefreshTokensOutliveThem) {
  TestProxy proxy({.access_ttl_seconds = 60});
  auto session = proxy.sign_up();

  // With a 60-second lifetime, exp is the start time plus 60 s, so at 59 s the token still works.
  proxy.advance_seconds(59);
  EXPECT_EQ(proxy.invoke(session.token, "get_balance").status, 200);
  proxy.advance_seconds(1);  // exp is now exactly the current second
  Response expired = proxy.invoke(session.token, "get_balance");
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(body_of(expired)["code"], "token_expired");
  EXPECT_EQ(expired.header("WWW-Authenticate"), "Bearer");

  Response renewed = refresh(proxy, session.refresh_token);
  ASSERT_EQ(renewed.status, 200);
  // A renewed token's exp counts from the current clock, not from the first sign-in.
  EXPECT_EQ(jwt_claims(body_of(renewed)["token"])["exp"], proxy.now_millis() / 1000 + 60);
  EXPECT_EQ(proxy.invoke(body_of(renewed)["token"], "get_balance").status, 200);

  // 31 days passes the default 30-day refresh lifetime of the renewed token.
  proxy.advance_seconds(31 * 24 * 3600);
  Response stale = refresh(proxy, body_of(renewed)["refresh_token"]);
  EXPECT_EQ(stale.status, 401);
  EXPECT_EQ(body_of(stale)["code"], "refresh_token_expired");
}

TEST(Auth, LogoutRevokesOnlyTheCallersOwnSession) {
  TestProxy proxy;
  auto ada = proxy.sign_up("ada@example.com");
  auto bob = proxy.sign_up("bob@example.com");

  // Bob's access token cannot end Ada's session.
  Response foreign =
      proxy.post_json("/api/auth/logout", {{"refresh_token", ada.refresh_token}}, bob.token);
  // A foreign logout still answers 200 but leaves Ada's session alive.
  EXPECT_EQ(foreign.status, 200);
  EXPECT_EQ(proxy.invoke(ada.token, "get_balance").status, 200);

  Response own =
      proxy.post_json("/api/auth/logout", {{"refresh_token", ada.refresh_token}}, ada.token);
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(refresh(proxy, ada.refresh_token).status, 401);
  EXPECT_EQ(proxy.invoke(ada.token, "get_balance").status, 401);
  EXPECT_EQ(proxy.invoke(bob.token, "get_balance").status, 200);
}

TEST(Auth, ForgotPasswordAnswersAlikeAndRecordsEveryRequest) {
  TestProxy proxy;
  proxy.sign_up("ada@example.com");

  Response known = proxy.post_json("/api/auth/forgot_password", {{"email", "Ada@example.com"}});
  Response unknown = proxy.post_json("/api/auth/forgot_password", {{"email", "who@example.com"}});
  EXPECT_EQ(known.status, 200);
  EXPECT_EQ(known.body, unknown.body);
  // A blank address is refused and leaves no row, which the final step check confirms.
  EXPECT_EQ(proxy.post_json("/api/auth/forgot_password", {{"email", " "}}).status, 422);

  auto rows = proxy.service().db().prepare(
      "SELECT email, user_id FROM password_reset_requests ORDER BY id");
  ASSERT_TRUE(rows.step());
  // The stored address is lower-cased, and the unknown address is recorded with a NULL user_id.
  EXPECT_EQ(rows.text(0), "ada@example.com");
  EXPECT_EQ(rows.integer(1), 1);
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.text(0), "who@example.com");
  EXPECT_TRUE(rows.is_null(1));
  EXPECT_FALSE(rows.step());
}

TEST(Auth, RefusesForgedAndMalformedAccessTokens) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  // Keeps the claims segment with its leading dot: from the first "." up to, but not including,
  // the last one.
  std::string claims = session.token.substr(session.token.find('.'));
  claims = claims.substr(0, claims.rfind('.'));
  // A header naming no algorithm, later joined with the genuine claims and an empty signature.
  const std::string unsigned_header = crypto::base64url_encode(R"({"alg":"none","typ":"JWT"})");
  // Signed with a different secret, so the signature fails to verify.
  const std::string foreign =
      TokenSigner("another secret").sign({1, 1, TestProxy::kStartMillis / 1000, 2000000000});

  struct Case {
    std::string authorization;
    const char* code;
  };
  // An absent header gives "unauthorized", while "Bearer " with nothing after it gives
  // "invalid_token". The truncated token keeps its shape but loses part of its signature.
  const Case cases[] = {
      {"", "unauthorized"},
      {"Bearer ", "invalid_token"},
      {"Basic " + session.token, "invalid_token"},
      {"Bearer " + foreign, "invalid_token"},
      {"Bearer " + unsigned_header + claims + ".", "invalid_token"},
      {"Bearer " + session.token.substr(0, session.token.size() - 2), "invalid_token"},
      {"Bearer not.a.jwt", "invalid_token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.authorization);
    Request request{"POST", "/api/capability", "", {}, R"({"capability":"get_balance"})"};
    // The empty case sends no authorization header at all.
    if (!c.authorization.empty()) request.headers["authorization"] = c.authorization;
    Response response = proxy.request(request);
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(body_of(response)["code"], c.code);
  }
  // The scheme name is case-insensitive.
  Request lower{"POST",
                "/api/capability",
                "",
                {{"authorization", "bearer " + session.token}},
                R"({"capability":"get_balance"})"};
  EXPECT_EQ(proxy.request(lower).status, 200);
}

}  // namespace
}  // namespace sandbox::testing
