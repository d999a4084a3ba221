/*
 * Drives the sandbox's bank-link widget through TestProxy the way its overlay page would. It
 * fetches the static files, opens a session with a link token and picks a bank. For a redirecting
 * bank it also answers the consent page and resumes. Widget endpoints answer 200 even when they
 * refuse and report the outcome in a kind field, so error_code reads a code only when kind is
 * error. The tests check which tokens, redirect addresses, banks and consent answers are refused,
 * and that public tokens and OAuth states work only once.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "test_proxy.h"

namespace sandbox::testing {
namespace {

// The redirect address used by the default link token. After consent the browser is sent back here
// with the state id appended.
constexpr const char* kRedirect = "http://127.0.0.1:47629/plaid_link_window.html";

// A signed-up user with a link token, driving the widget's endpoints as its
// overlay does.
struct Widget {
  // Members are initialized in declaration order: the proxy first, then the user signs up through
  // it, then link_token is issued with that user's token. Reordering them would use members that
  // are not yet set.
  TestProxy proxy;
  TestProxy::SignedIn user = proxy.sign_up();
  std::string link_token = new_link_token();

  std::string new_link_token(const Json& payload = {{"products", {"transactions"}},
                                                    {"redirect_uri", kRedirect}}) {
    // value gives an empty string when the reply has no link_token member, and the redirect tests
    // use that to spot a refusal.
    return proxy.call(user.token, "link_session", payload).value("link_token", "");
  }
  Json post(const std::string& path, const Json& body) {
    Response response = proxy.post_json(path, body);
    // Widget endpoints report refusals inside a 200 body, so any other status is a test failure
    // here.
    EXPECT_EQ(response.status, 200) << path << ": " << response.body;
    return body_of(response);
  }
  Json session(const std::string& token) {
    return post("/link/v2/stable/session", {{"link_token", token}});
  }
  // token defaults to the widget's own link token. Passing one lets a test try a foreign or
  // refused token.
  Json select(const std::string& institution_id,
              const std::optional<std::string>& token = std::nullopt) {
    return post("/link/v2/stable/select",
                {{"link_token", token.value_or(link_token)}, {"institution_id", institution_id}});
  }
  Json resume(const std::string& state, const std::optional<std::string>& token = std::nullopt) {
    return post("/link/v2/stable/resume",
                {{"link_token", token.value_or(link_token)}, {"oauth_state_id", state}});
  }
  Response decide(const std::string& state, const std::string& decision) {
    // The consent answer is a plain form post keyed only by oauth_state_id, with no link token, as
    // the consent page submits it.
    Request request{"POST",
                    "/link/oauth/consent",
                    "",
                    {{"content-type", "application/x-www-form-urlencoded"}},
                    "oauth_state_id=" + state + "&decision=" + decision};
    return proxy.request(request);
  }
};

std::string error_code(const Json& outcome) {
  // Empty for any outcome that is not an error, so a test comparing against a code also fails when
  // the call unexpectedly succeeds.
  return outcome.value("kind", "") == "error" ? outcome["error"].value("error_code", "") : "";
}

TEST(LinkWidget, ServesItsScriptAndOverlay) {
  TestProxy proxy;
  // Each tuple gives a path, the expected Content-Type prefix (starts_with allows a charset
  // suffix) and a text the body must contain.
  for (const auto& [path, type, marker] :
       {std::tuple{"/link/v2/stable/link-initialize.js", "text/javascript", "window.Plaid"},
        std::tuple{"/link/v2/stable/overlay.html", "text/html", "overlay.js"},
        std::tuple{"/link/v2/stable/overlay.js", "text/javascript", "postMessage"}}) {
    Response response = proxy.get(path);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_TRUE(response.header("Content-Type").starts_with(type)) << path;
    EXPECT_NE(response.body.find(marker), std::string::npos) << path;
  }
}

TEST(LinkWidget, AcceptsOnlyLinkTokensTheSandboxIssuedAndStillValid) {
  Widget widget;
  Json banks = widget.session(widget.link_token);
  ASSERT_EQ(banks.value("kind", ""), "session") << banks.dump();
  std::vector<std::string> names;
  // The session lists the four sandbox banks in this fixed order.
  for (const auto& bank : banks["institutions"]) names.push_back(bank.value("name", ""));
  EXPECT_EQ(names, (std::vector<std::string>{"Larkspur Community Bank", "Ironbridge Credit Union",
                                             "Meridian Peaks Bank", "Broken Bank"}));

  // A token the sandbox never issued, an empty token and a 5000-character token are refused the
  // same way by session and by select.
  for (const std::string& token : {std::string("link-sandbox-00000000000000000000000000000000"),
                                   std::string(""), std::string(5000, 'x')}) {
    Json refused = widget.session(token);
    EXPECT_EQ(error_code(refused), "INVALID_LINK_TOKEN");
    EXPECT_EQ(refused["error"].value("display_message", ""),
              "This link token was not issued by the sandbox, or it has expired.");
    EXPECT_EQ(error_code(widget.select("ins_sandbox_larkspur", token)), "INVALID_LINK_TOKEN");
  }
  // A body that is not JSON is a refused token too, not a crash.
  EXPECT_EQ(error_code(body_of(widget.proxy.post("/link/v2/stable/select", "{nope"))),
            "INVALID_LINK_TOKEN");

  // 14401 seconds is four hours and one second. The token must be expired by then.
  widget.proxy.advance_seconds(4 * 3600 + 1);
  EXPECT_EQ(error_code(widget.session(widget.link_token)), "INVALID_LINK_TOKEN");
}

TEST(LinkWidget, LinkSessionTakesOnlyWebRedirectAddresses) {
  Widget widget;
  // Scripting, custom-scheme, malformed-host and local-file addresses are refused with 400 when
  // the link token is created, before any bank is picked.
  for (const char* uri :
       {"javascript:alert(1)", "quenfold://plaid-link-exit", "http://a b/", "file:///etc/passwd"}) {
    Response response =
        widget.proxy.invoke(widget.user.token, "link_session", {{"redirect_uri", uri}});
    EXPECT_EQ(response.status, 400) << uri;
  }
  // An https address with its own query, and no address at all, are both accepted here. The
  // missing address only matters later, for a redirecting bank.
  EXPECT_FALSE(widget.new_link_token({{"redirect_uri", "https://example.com/back?x=1"}}).empty());
  EXPECT_FALSE(widget.new_link_token(Json::object()).empty());
}

TEST(LinkWidget, PickingABankGivesAPublicTokenExchangeableOnceByItsUser) {
  Widget widget;
  // This bank connects without a redirect, so select answers success at once, with the public
  // token and the account metadata.
  Json outcome = widget.select("ins_sandbox_ironbridge");
  ASSERT_EQ(outcome.value("kind", ""), "success") << outcome.dump();
  std::string public_token = outcome.value("public_token", "");
  EXPECT_TRUE(public_token.starts_with("public-sandbox-"));
  const Json& metadata = outcome["metadata"];
  EXPECT_EQ(metadata["institution"], (Json{{"name", "Ironbridge Credit Union"},
                                           {"institution_id", "ins_sandbox_ironbridge"}}));
  ASSERT_EQ(metadata["accounts"].size(), 3u);
  EXPECT_EQ(metadata["accounts"][0].value("mask", ""), "1010");

  // Another user cannot use it; its own user can, once, and without naming
  // the bank the connection is the bank that was picked.
  TestProxy::SignedIn other = widget.proxy.sign_up("eve@example.com");
  // The other user's attempt is refused without using up the token, since the owner's exchange
  // below still succeeds.
  Response stolen =
      widget.proxy.invoke(other.token, "exchange_token", {{"public_token", public_token}});
  EXPECT_EQ(stolen.status, 400);
  EXPECT_EQ(body_of(stolen).value("code", ""), "invalid_public_token");

  // No bank is named in the exchange; the institution_id that comes back is the one picked in
  // select.
  Json exchanged = widget.proxy.call(widget.user.token, "exchange_token",
                                     {{"public_token", public_token}, {"item_type", "depository"}});
  EXPECT_EQ(exchanged.value("institution_id", ""), "ins_sandbox_ironbridge");
  Json accounts = widget.proxy.call(widget.user.token, "get_accounts",
                                    {{"external_id", exchanged.value("external_id", "")}});
  // The account id shown to the widget matches the id of the connected account.
  EXPECT_EQ(accounts["accounts"][0].value("plaid_account_id", ""),
            metadata["accounts"][0].value("id", ""));

  // A second exchange by the owner is refused as well, so a public token can be exchanged once.
  Response again =
      widget.proxy.invoke(widget.user.token, "exchange_token", {{"public_token", public_token}});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(body_of(again).value("code", ""), "invalid_public_token");
}

TEST(LinkWidget, BrokenAndUnknownBanksEndInErrors) {
  Widget widget;
  // The broken bank fails with a message that names it, while an id that is not in the list gets a
  // different error.
  Json broken = widget.select("ins_sandbox_broken");
  EXPECT_EQ(error_code(broken), "INSTITUTION_DOWN");
  EXPECT_NE(broken["error"].value("display_message", "").find("Broken Bank"), std::string::npos);
  EXPECT_EQ(error_code(widget.select("ins_nowhere")), "INVALID_INSTITUTION");
}

TEST(LinkWidget, RedirectingBankGoesThroughConsentBackToTheRedirectAddress) {
  Widget widget;
  Json outcome = widget.select("ins_sandbox_meridian");
  // A redirecting bank answers with an oauth outcome that carries a state id and the relative path
  // of its consent page.
  ASSERT_EQ(outcome.value("kind", ""), "oauth") << outcome.dump();
  std::string state = outcome.value("oauth_state_id", "");
  EXPECT_EQ(outcome.value("consent_path", ""), "/link/oauth/consent?oauth_state_id=" + state);

  // Not finished at the bank yet: nothing to resume.
  EXPECT_EQ(error_code(widget.resume(state)), "OAUTH_STATE_NOT_READY");

  Response page = widget.proxy.get(outcome.value("consent_path", ""));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(">Allow</button>"), std::string::npos);
  EXPECT_NE(page.body.find(">Deny</button>"), std::string::npos);
  EXPECT_NE(page.body.find("Meridian Peaks Bank"), std::string::npos);

  // Allowing redirects with 303 to the link token's address. The state id goes in as the query,
  // because kRedirect has none of its own.
  Response back = widget.decide(state, "allow");
  EXPECT_EQ(back.status, 303);
  EXPECT_EQ(back.header("Location"), std::string(kRedirect) + "?oauth_state_id=" + state);
  // The answer is given once.
  EXPECT_EQ(widget.decide(state, "deny").status, 404);
  // Once answered, the consent page is gone as well.
  EXPECT_EQ(widget.proxy.get(outcome.value("consent_path", "")).status, 404);

  // Only the link token that started the sign-in can resume it, once.
  EXPECT_EQ(error_code(widget.resume(state, widget.new_link_token())), "INVALID_OAUTH_STATE_ID");
  // The failed attempt with another token left the state usable for its own token.
  Json resumed = widget.resume(state);
  ASSERT_EQ(resumed.value("kind", ""), "success") << resumed.dump();
  EXPECT_EQ(resumed["metadata"]["institution"].value("name", ""), "Meridian Peaks Bank");
  // A successful resume consumes the state, which then reports not ready again.
  EXPECT_EQ(error_code(widget.resume(state)), "OAUTH_STATE_NOT_READY");
  Json exchanged = widget.proxy.call(widget.user.token, "exchange_token",
                                     {{"public_token", resumed.value("public_token", "")}});
  EXPECT_EQ(exchanged.value("institution_id", ""), "ins_sandbox_meridian");
}

TEST(LinkWidget, DenyingConsentEndsInAnErrorAndOddAnswersAreRefused) {
  Widget widget;
  std::string state = widget.select("ins_sandbox_meridian").value("oauth_state_id", "");
  // An unknown answer gets 404 and leaves the state pending, since the deny below still works.
  EXPECT_EQ(widget.decide(state, "maybe").status, 404);
  EXPECT_EQ(widget.decide("oauth-state-unknown", "allow").status, 404);
  EXPECT_EQ(widget.proxy.get("/link/oauth/consent?oauth_state_id=%3Cscript%3E").status, 404);

  Response back = widget.decide(state, "deny");
  EXPECT_EQ(back.status, 303);
  // Denial still redirects with 303; the error only shows when the widget resumes.
  Json denied = widget.resume(state);
  EXPECT_EQ(error_code(denied), "OAUTH_CONSENT_DENIED");
  EXPECT_EQ(denied["error"].value("display_message", ""),
            "Access to Meridian Peaks Bank was denied.");

  // A redirect address with a query of its own keeps it.
  std::string with_query = widget.new_link_token({{"redirect_uri", "https://example.com/b?x=1"}});
  // This redirect address already has a query, so the state id is appended with & instead of ?.
  std::string second =
      widget.select("ins_sandbox_meridian", with_query).value("oauth_state_id", "");
  EXPECT_EQ(widget.decide(second, "allow").header("Location"),
            "https://example.com/b?x=1&oauth_state_id=" + second);

  // Without a redirect address a redirecting bank cannot be connected.
  std::string bare = widget.new_link_token(Json::object());
  // The link token without an address was accepted when created, but picking a redirecting bank
  // with it fails.
  EXPECT_EQ(error_code(widget.select("ins_sandbox_meridian", bare)), "MISSING_REDIRECT_URI");
}

}  // namespace
}  // namespace sandbox::testing
