/*
 * Tests card payments on a proxy with them switched on. A payment intent is opened through a
 * capability, then confirmed with card details at the processor-like /v3 endpoints, authenticated
 * when the card asks for it, and finally credited through add_credits naming the intent. CardProxy
 * bundles a proxy, a signed-up user's token and the publishable key, and its helpers follow that
 * order: open_payment, confirm, authenticate if needed, then credit. The tests also cover card
 * validation messages, saved cards, crediting rules, beta mode and the served script and frames.
 */
#include <gtest/gtest.h>

#include "test_proxy.h"

namespace sandbox::testing {
namespace {

// The tests below assert these outcomes. kGoodCard succeeds and is saved as visa ending 4242.
// kDeclinedCard is refused with 402 card_declined. kAuthenticationCard leaves the payment in
// requires_action until authenticate answers.
constexpr const char* kGoodCard = "4242 4242 4242 4242";
constexpr const char* kDeclinedCard = "4000 0000 0000 0002";
constexpr const char* kAuthenticationCard = "4000 0027 6000 3184";

// A proxy with card payments and a signed-in user.
struct CardProxy {
  // Members initialize in declaration order: the proxy first, then the token from sign-up, then
  // the key read with that token. Reordering them would use the proxy before it exists.
  TestProxy proxy{{.card_payments = true}};
  std::string token = proxy.sign_up().token;
  std::string key = proxy.call(token, "get_payment_methods")["publishable_key"];

  // A new payment of `cents`: {client_secret, payment_intent_id}.
  Json open_payment(std::int64_t cents) {
    return proxy.call(token, "create_payment_intent", {{"amount_cents", cents}});
  }

  // Sends no user token. The endpoint identifies the payment only by publishable key and client
  // secret. The defaults form valid details, so each refusal test overrides just one field.
  Response confirm(const Json& payment, const std::string& number,
                   const std::string& expiry = "12/30", const std::string& cvc = "123",
                   const std::string& postal_code = "10115") {
    return proxy.post_json(
        "/v3/confirm",
        {{"publishable_key", key},
         {"client_secret", payment["client_secret"]},
         {"card",
          {{"number", number}, {"expiry", expiry}, {"cvc", cvc}, {"postal_code", postal_code}}}});
  }

  // Only "complete" and "fail" are accepted outcomes; the authentication test shows anything else
  // gets 400.
  Response authenticate(const Json& payment, const std::string& outcome) {
    return proxy.post_json("/v3/authenticate", {{"publishable_key", key},
                                                {"client_secret", payment["client_secret"]},
                                                {"outcome", outcome}});
  }

  // The amount must equal what was paid, and each payment can be credited once.
  Response credit(const Json& payment, std::int64_t cents) {
    return proxy.invoke(
        token, "add_credits",
        {{"amount_cents", cents}, {"payment_intent_id", payment["payment_intent_id"]}});
  }

  double balance_cents() { return proxy.call(token, "get_balance")["balance_cents"]; }
};

// Processor errors nest the code under an error object, while proxy errors put it at the top
// level. Either form missing yields an empty string.
std::string error_code(const Response& response) {
  Json body = body_of(response);
  return body["error"].is_object() ? body["error"].value("code", "") : body.value("code", "");
}

std::string error_message(const Response& response) {
  return body_of(response)["error"].value("message", "");
}

TEST(CardPayments, ANewCardPaysIsCreditedOnceAndIsThenChargedAsTheSavedCard) {
  CardProxy cards;
  Json methods = cards.proxy.call(cards.token, "get_payment_methods");
  EXPECT_TRUE(cards.key.starts_with("pk_test_sandbox_")) << cards.key;
  EXPECT_EQ(methods["has_saved_method"], false);
  EXPECT_EQ(methods["payment_methods"], Json::array());
  Response no_card =
      cards.proxy.invoke(cards.token, "create_payment_intent_saved", {{"amount_cents", 1000}});
  EXPECT_EQ(no_card.status, 422);
  EXPECT_EQ(error_code(no_card), "no_saved_payment_method");

  Json payment = cards.open_payment(2500);
  ASSERT_TRUE(payment["client_secret"].is_string());
  // An expiry with spaces around the slash is accepted and saved as month 3 of 2030.
  Response confirmed = cards.confirm(payment, kGoodCard, "3 / 30");
  ASSERT_EQ(confirmed.status, 200) << confirmed.body;
  EXPECT_EQ(body_of(confirmed)["payment_intent"]["id"], payment["payment_intent_id"]);
  EXPECT_EQ(body_of(confirmed)["payment_intent"]["status"], "succeeded");
  EXPECT_EQ(cards.confirm(payment, kGoodCard).status, 400) << "a payment goes through once";

  Response credited = cards.credit(payment, 2500);
  ASSERT_EQ(credited.status, 200) << credited.body;
  // 500 + 2500 = 3000 cents, shown as 30 dollars.
  EXPECT_EQ(body_of(credited)["balance_dollars"], 30.0);
  Response again = cards.credit(payment, 2500);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(error_code(again), "payment_already_credited");
  EXPECT_EQ(cards.balance_cents(), 3000.0);

  methods = cards.proxy.call(cards.token, "get_payment_methods");
  EXPECT_EQ(methods["has_saved_method"], true);
  ASSERT_EQ(methods["payment_methods"].size(), 1u);
  Json saved = methods["payment_methods"][0];
  EXPECT_EQ(saved["brand"], "visa");
  EXPECT_EQ(saved["last4"], "4242");
  EXPECT_EQ(saved["exp_month"], 3);
  EXPECT_EQ(saved["exp_year"], 2030);
  EXPECT_EQ(saved["is_default"], true);
  // The full card number never appears in the saved methods, only its last four digits.
  EXPECT_FALSE(methods.dump().find("4242424242424242") != std::string::npos);

  // The same card again is not saved twice.
  Json second = cards.open_payment(100);
  // The same number with a differently written expiry counts as the same card, so it is not saved
  // a second time.
  ASSERT_EQ(cards.confirm(second, kGoodCard, "03/30").status, 200);
  EXPECT_EQ(cards.proxy.call(cards.token, "get_payment_methods")["payment_methods"].size(), 1u);

  Json charged =
      cards.proxy.call(cards.token, "create_payment_intent_saved", {{"amount_cents", 1000}});
  // A saved-card charge credits at once: 3000 + 1000 = 4000 cents.
  EXPECT_EQ(charged["credited_cents"], 1000);
  EXPECT_EQ(charged["balance_dollars"], 40.0);
  EXPECT_EQ(cards.credit({{"payment_intent_id", charged["payment_intent_id"]}}, 1000).status, 409)
      << "a saved-card charge is credited with the charge";
  EXPECT_EQ(cards.balance_cents(), 4000.0);
}

TEST(CardPayments, CreditsOnlyTheUsersOwnCompletedPaymentWithItsOwnAmount) {
  CardProxy cards;
  auto other = cards.proxy.sign_up("other@example.com");
  Json others_payment =
      cards.proxy.call(other.token, "create_payment_intent", {{"amount_cents", 5000}});
  // The other user's payment is confirmed through this user's key, so the only barrier left is the
  // ownership check in add_credits.
  ASSERT_EQ(cards.confirm(others_payment, kGoodCard).status, 200);
  Json unpaid = cards.open_payment(1000);
  Json paid = cards.open_payment(1000);
  ASSERT_EQ(cards.confirm(paid, kGoodCard).status, 200);

  struct Case {
    const char* name;
    Response response;
    int status;
    const char* code;
  };
  // Each entry makes its call while the array is built, in the order listed. None of these calls
  // may change either balance.
  const Case cases[] = {
      {"another user's payment", cards.credit(others_payment, 5000), 404, "payment_not_found"},
      {"an unknown payment", cards.credit({{"payment_intent_id", "pi_nothing"}}, 1000), 404,
       "payment_not_found"},
      {"a payment not yet paid", cards.credit(unpaid, 1000), 409, "payment_not_completed"},
      {"more than was paid", cards.credit(paid, 100000), 422, "amount_mismatch"},
      {"less than was paid", cards.credit(paid, 999), 422, "amount_mismatch"},
      {"no payment at all",
       cards.proxy.invoke(cards.token, "add_credits", {{"amount_cents", 1000}}), 422,
       "payment_required"},
      {"an amount above the limit",
       cards.proxy.invoke(cards.token, "create_payment_intent", {{"amount_cents", 100001}}), 422,
       "invalid_amount"},
      {"a zero amount",
       cards.proxy.invoke(cards.token, "create_payment_intent", {{"amount_cents", 0}}), 422,
       "invalid_amount"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.response.status, c.status) << c.name << ": " << c.response.body;
    EXPECT_EQ(error_code(c.response), c.code) << c.name;
  }
  EXPECT_EQ(cards.balance_cents(), 500.0);
  EXPECT_EQ(cards.proxy.call(other.token, "get_balance")["balance_cents"], 500.0);
  // After the failed attempts, the exact amount still credits: 500 + 1000 = 1500.
  EXPECT_EQ(cards.credit(paid, 1000).status, 200);
  EXPECT_EQ(cards.balance_cents(), 1500.0);
}

TEST(CardPayments, TestCardsAreDeclinedOrRefusedLikeAProcessorsTestMode) {
  CardProxy cards;  // the clock stands in March 2024
  Json payment = cards.open_payment(1000);

  Response declined = cards.confirm(payment, kDeclinedCard);
  EXPECT_EQ(declined.status, 402);
  EXPECT_EQ(error_code(declined), "card_declined");
  EXPECT_EQ(error_message(declined), "Your card was declined.");
  // A declined payment stays uncompleted and cannot be credited.
  EXPECT_EQ(cards.credit(payment, 1000).status, 409);

  struct Case {
    const char* number;
    const char* expiry;
    const char* cvc;
    const char* postal_code;
    const char* message;
  };
  // Each refusal answers 400 and leaves the payment open for another attempt. The expiry cases
  // depend on the proxy clock: an earlier month is past, while the clock's own month passes below.
  const Case refusals[] = {
      {"4242 4242 4242 4241", "12/30", "123", "10115", "Your card number is invalid."},
      {"4242 4242", "12/30", "123", "10115", "Your card number is incomplete."},
      {"", "12/30", "123", "10115", "Your card number is incomplete."},
      {"4242-4242-4242-4242", "12/30", "123", "10115", "Your card number is invalid."},
      {kGoodCard, "02/24", "123", "10115", "Your card's expiration date is in the past."},
      {kGoodCard, "12/19", "123", "10115", "Your card's expiration date is in the past."},
      {kGoodCard, "13/30", "123", "10115", "Your card's expiration month is invalid."},
      {kGoodCard, "1/3", "123", "10115", "Your card's expiration date is incomplete."},
      {kGoodCard, "12/30", "12", "10115", "Your card's security code is incomplete."},
      {kGoodCard, "12/30", "123", " ", "Your postal code is incomplete."},
  };
  for (const auto& c : refusals) {
    Response refused = cards.confirm(payment, c.number, c.expiry, c.cvc, c.postal_code);
    EXPECT_EQ(refused.status, 400) << c.number << " " << c.expiry;
    EXPECT_EQ(error_message(refused), c.message) << c.number << " " << c.expiry;
  }
  // No refused or declined card was saved, and nothing was credited.
  EXPECT_EQ(cards.proxy.call(cards.token, "get_payment_methods")["payment_methods"].size(), 0u);
  EXPECT_EQ(cards.balance_cents(), 500.0);

  // The same payment goes through with a good card, expiring this month.
  Response paid = cards.confirm(payment, "5555555555554444", "03/24");
  ASSERT_EQ(paid.status, 200) << paid.body;
  EXPECT_EQ(cards.credit(payment, 1000).status, 200);
  EXPECT_EQ(cards.proxy.call(cards.token, "get_payment_methods")["payment_methods"][0]["brand"],
            "mastercard");
}

TEST(CardPayments, AnAuthenticationCardWaitsForTheCardholdersAnswer) {
  CardProxy cards;
  Json payment = cards.open_payment(1200);
  // Before any confirm there is no pending challenge, so authentication is refused.
  EXPECT_EQ(cards.authenticate(payment, "complete").status, 400) << "nothing to authenticate yet";

  Response waiting = cards.confirm(payment, kAuthenticationCard);
  ASSERT_EQ(waiting.status, 200) << waiting.body;
  EXPECT_EQ(body_of(waiting)["payment_intent"]["status"], "requires_action");
  EXPECT_EQ(error_code(cards.credit(payment, 1200)), "payment_not_completed");

  // A failed challenge answers 402 and leaves nothing pending, so a later "complete" gets 400
  // until the payment is confirmed again.
  Response failed = cards.authenticate(payment, "fail");
  EXPECT_EQ(failed.status, 402);
  EXPECT_EQ(error_code(failed), "payment_intent_authentication_failure");
  EXPECT_EQ(error_code(cards.credit(payment, 1200)), "payment_not_completed");
  EXPECT_EQ(cards.authenticate(payment, "complete").status, 400);

  // Confirming again restarts the challenge on the same payment.
  ASSERT_EQ(cards.confirm(payment, kAuthenticationCard).status, 200);
  EXPECT_EQ(cards.authenticate(payment, "maybe").status, 400);
  Response completed = cards.authenticate(payment, "complete");
  ASSERT_EQ(completed.status, 200) << completed.body;
  EXPECT_EQ(body_of(completed)["payment_intent"]["status"], "succeeded");
  EXPECT_EQ(cards.credit(payment, 1200).status, 200);
  // 500 + 1200 = 1700 cents.
  EXPECT_EQ(cards.balance_cents(), 1700.0);

  // Saved, it still asks every time, so it cannot be charged unattended.
  Response saved =
      cards.proxy.invoke(cards.token, "create_payment_intent_saved", {{"amount_cents", 500}});
  // The refused saved-card charge leaves the balance unchanged.
  EXPECT_EQ(saved.status, 402);
  EXPECT_EQ(error_code(saved), "authentication_required");
  EXPECT_EQ(cards.balance_cents(), 1700.0);
}

TEST(CardPayments, TheProcessorRefusesAWrongKeyAnUnknownPaymentOrNoCardPayments) {
  CardProxy cards;
  Json payment = cards.open_payment(1000);
  std::string key = cards.key;
  // The key is swapped for one call and restored, so the later checks use the real key.
  cards.key = "pk_test_sandbox_wrong";
  EXPECT_EQ(error_code(cards.confirm(payment, kGoodCard)), "invalid_api_key");
  cards.key = key;
  // A client secret that matches no payment is reported as resource_missing.
  EXPECT_EQ(error_code(cards.confirm({{"client_secret", "pi_1_secret_guess"}}, kGoodCard)),
            "resource_missing");
  // A body that is not JSON is rejected with 400.
  EXPECT_EQ(cards.proxy.post("/v3/confirm", "not json").status, 400);

  // Without card payments, the confirm endpoint answers 404 payments_not_configured whatever the
  // request holds.
  TestProxy plain;
  Response off = plain.post_json("/v3/confirm", {{"publishable_key", ""}, {"client_secret", ""}});
  EXPECT_EQ(off.status, 404);
  EXPECT_EQ(error_code(off), "payments_not_configured");
  EXPECT_EQ(cards.balance_cents(), 500.0);
}

TEST(CardPayments, BetaModeRefusesEveryTopUp) {
  // Beta mode refuses all three top-up capabilities with 403 whether or not card payments are on,
  // yet reading payment methods still works.
  for (bool card_payments : {false, true}) {
    TestProxy proxy({.card_payments = card_payments, .beta_mode = true});
    auto session = proxy.sign_up();
    for (const char* capability :
         {"create_payment_intent", "create_payment_intent_saved", "add_credits"}) {
      Response refused = proxy.invoke(session.token, capability, {{"amount_cents", 1000}});
      EXPECT_EQ(refused.status, 403) << capability;
      EXPECT_EQ(body_of(refused)["code"], "beta_mode") << capability;
    }
    EXPECT_EQ(proxy.call(session.token, "get_balance")["balance_cents"], 500.0);
    EXPECT_EQ(proxy.invoke(session.token, "get_payment_methods").status, 200);
  }
}

TEST(CardPayments, ServesItsScriptAndTheFramesThatTakeTheCardDetails) {
  TestProxy proxy;
  Response script = proxy.get("/v3/");
  ASSERT_EQ(script.status, 200);
  // The script is served even though card payments are off on this proxy.
  EXPECT_TRUE(script.header("Content-Type").starts_with("text/javascript"));
  EXPECT_NE(script.body.find("window.Stripe"), std::string::npos);

  Response field = proxy.get("/v3/card-field.html");
  ASSERT_EQ(field.status, 200);
  EXPECT_TRUE(field.header("Content-Type").starts_with("text/html"));
  // The frame's policy admits scripts from its own origin, and the check below finds no inline
  // script in the page.
  EXPECT_NE(field.header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  // Standard autocomplete tokens let the browser fill in card number, expiry, security code and
  // postal code.
  for (const char* token : {"cc-number", "cc-exp", "cc-csc", "postal-code"}) {
    EXPECT_NE(field.body.find(std::string("autocomplete=\"") + token + "\""), std::string::npos)
        << token;
  }
  EXPECT_NE(field.body.find("MM / YY"), std::string::npos);
  EXPECT_EQ(field.body.find("<script>"), std::string::npos) << "no inline script";

  Response challenge = proxy.get("/v3/challenge.html");
  ASSERT_EQ(challenge.status, 200);
  EXPECT_NE(challenge.body.find(">Complete<"), std::string::npos);
  EXPECT_NE(challenge.body.find(">Fail<"), std::string::npos);
  // The frames' own script files are served, while any other name under /v3 is 404.
  for (const char* path : {"/v3/card-field.js", "/v3/challenge.js"}) {
    EXPECT_EQ(proxy.get(path).status, 200) << path;
  }
  EXPECT_EQ(proxy.get("/v3/other.js").status, 404);
}

}  // namespace
}  // namespace sandbox::testing
