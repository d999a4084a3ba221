/*
 * Tests the proxy's billing: price quotes, per-call charges and their usage-log records, refusal
 * when the balance is short, validation of credit top-ups, the missing card processor by default,
 * paging and filters of the usage log, and the monthly summary. Each test starts a fresh
 * TestProxy. In the shown cases a new user starts at 500 cents, a bank link costs 30 cents, and
 * the clock starts at a fixed instant that only advance_seconds moves.
 */
#include <gtest/gtest.h>

#include "test_proxy.h"

namespace sandbox::testing {
namespace {

TEST(Billing, QuoteReportsThePriceAndTheBalance) {
  TestProxy proxy;
  auto session = proxy.sign_up();

  // A quote reports raw cost plus markup (0.5 + 1.0 = 1.5) and charges nothing, as the unchanged
  // balance of 500 shows.
  Response quote = proxy.get("/api/capability/quote?capability=sync_transactions", session.token);
  ASSERT_EQ(quote.status, 200);
  Json body = body_of(quote);
  EXPECT_EQ(body["raw_cost_cents"], 0.5);
  EXPECT_EQ(body["markup_cents"], 1.0);
  EXPECT_EQ(body["total_charged_cents"], 1.5);
  EXPECT_EQ(body["balance_cents"], 500.0);

  Response free = proxy.get("/api/capability/quote?capability=get_balance", session.token);
  EXPECT_EQ(body_of(free)["total_charged_cents"], 0.0);

  // %5F decodes to an underscore, so the server sees an unknown capability name after URL decoding
  // and answers 404.
  EXPECT_EQ(proxy.get("/api/capability/quote?capability=sync%5Fnothing", session.token).status,
            404);
  // A missing capability parameter gives 400, and a missing token gives 401.
  EXPECT_EQ(proxy.get("/api/capability/quote", session.token).status, 400);
  EXPECT_EQ(proxy.get("/api/capability/quote?capability=get_balance").status, 401);
}

TEST(Billing, EachCallChargesItsPriceAndIsRecorded) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  std::string external_id = proxy.link_bank(session.token, "public-sandbox-billing");
  // The minute between the two calls gives them distinct timestamps for the log order checked
  // below.
  proxy.advance_seconds(60);
  Json accounts = proxy.call(session.token, "get_accounts", {{"external_id", external_id}});

  EXPECT_EQ(accounts["status"], "success");
  EXPECT_EQ(accounts["raw_cost_cents"], 0.3);
  EXPECT_EQ(accounts["markup_cents"], 0.2);
  EXPECT_EQ(accounts["total_charged_cents"], 0.5);
  // 500 - 30 (exchange_token) - 0.5 (get_accounts); free calls charge nothing.
  Json balance = proxy.call(session.token, "get_balance");
  // balance_dollars is balance_cents divided by 100.
  EXPECT_EQ(balance["balance_cents"], 469.5);
  EXPECT_EQ(balance["balance_dollars"], 4.695);

  Json usage = proxy.call(session.token, "get_usage_logs", {{"limit", 50}});
  // Only the two charged calls are counted; get_balance, called above, adds nothing.
  EXPECT_EQ(usage["total_calls"], 2);
  // 30.5 cents is 0.305 dollars. DOUBLE_EQ tolerates the rounding of that fraction.
  EXPECT_DOUBLE_EQ(usage["total_charged_dollars"].get<double>(), 0.305);
  ASSERT_EQ(usage["logs"].size(), 2u);
  // Logs are newest first, so get_accounts comes before exchange_token.
  EXPECT_EQ(usage["logs"][0]["capability"], "get_accounts");
  EXPECT_EQ(usage["logs"][0]["provider"], "plaid");
  EXPECT_EQ(usage["logs"][0]["total_charged_cents"], 0.5);
  EXPECT_EQ(usage["logs"][0]["status"], "success");
  // One minute after the proxy's starting instant, matching the advance above.
  EXPECT_EQ(usage["logs"][0]["invoked_at"], "2024-03-15T12:01:00.000Z");
  EXPECT_EQ(usage["logs"][1]["capability"], "exchange_token");
  EXPECT_EQ(proxy.call(session.token, "get_usage_logs", {{"limit", 1}})["logs"].size(), 1u);
}

TEST(Billing, AShortBalanceIsRefusedWith402AndChargesNothing) {
  // A 1-cent balance covers exactly two 0.5-cent link_session calls.
  TestProxy proxy({.starting_balance_cents = 1});
  auto session = proxy.sign_up();

  EXPECT_EQ(proxy.invoke(session.token, "link_session").status, 200);  // 0.5 cents
  EXPECT_EQ(proxy.invoke(session.token, "link_session").status, 200);  // balance now 0
  Response refused = proxy.invoke(session.token, "link_session");
  EXPECT_EQ(refused.status, 402);
  EXPECT_EQ(body_of(refused)["code"], "insufficient_balance");
  EXPECT_EQ(body_of(refused)["error"], "Insufficient balance");
  // A quote is refused the same way when the balance cannot cover the price.
  Response quote = proxy.get("/api/capability/quote?capability=link_session", session.token);
  EXPECT_EQ(quote.status, 402);
  EXPECT_EQ(body_of(quote)["code"], "insufficient_balance");

  EXPECT_EQ(proxy.call(session.token, "get_balance")["balance_cents"], 0.0);
  // The refused call is neither charged nor logged, so only the two successful calls appear.
  EXPECT_EQ(proxy.call(session.token, "get_usage_logs")["total_calls"], 2);

  Json topped_up = proxy.call(session.token, "add_credits", {{"amount_cents", 1999}});
  // From a zero balance, 1999 cents is 19.99 dollars.
  EXPECT_EQ(topped_up["credited_cents"], 1999);
  EXPECT_EQ(topped_up["balance_dollars"], 19.99);
  EXPECT_EQ(proxy.invoke(session.token, "link_session").status, 200);
}

TEST(Billing, AddCreditsTakesOnlyAWholePositiveAmount) {
  struct Case {
    Json payload;
    int status;
  };
  // Wrong types (a missing amount, a string, a fraction) give 400. Amounts out of range (zero,
  // negative, above 100000) give 422. A payment intent id also gives 422 while card payments are
  // off. A whole number written as 250.0 is accepted.
  const Case cases[] = {
      {Json::object(), 400},
      {{{"amount_cents", "1000"}}, 400},
      {{{"amount_cents", 12.5}}, 400},
      {{{"amount_cents", 0}}, 422},
      {{{"amount_cents", -500}}, 422},
      {{{"amount_cents", 100001}}, 422},
      {{{"amount_cents", 1000}, {"payment_intent_id", "pi_123"}}, 422},
      {{{"amount_cents", 250.0}}, 200},
  };
  TestProxy proxy;
  auto session = proxy.sign_up();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    EXPECT_EQ(proxy.invoke(session.token, "add_credits", c.payload).status, c.status);
  }
  // Only the last case succeeds: 500 + 250 = 750.
  EXPECT_EQ(proxy.call(session.token, "get_balance")["balance_cents"], 750.0);
}

TEST(Billing, WithoutACardProcessorThereIsNoPublishableKeyAndNoCardPayment) {
  TestProxy proxy;
  auto session = proxy.sign_up();

  Json methods = proxy.call(session.token, "get_payment_methods");
  EXPECT_FALSE(methods.contains("publishable_key"));
  EXPECT_EQ(methods["has_saved_method"], false);
  EXPECT_EQ(methods["payment_methods"], Json::array());

  // Both card capabilities are refused with payments_not_configured, and the balance stays
  // untouched.
  for (const char* capability : {"create_payment_intent", "create_payment_intent_saved"}) {
    Response refused = proxy.invoke(session.token, capability, {{"amount_cents", 1000}});
    EXPECT_EQ(refused.status, 422) << capability;
    EXPECT_EQ(body_of(refused)["code"], "payments_not_configured") << capability;
  }
  EXPECT_EQ(proxy.call(session.token, "get_balance")["balance_cents"], 500.0);
}

TEST(Billing, UsageLogPagesAndFilters) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  auto other = proxy.sign_up("other@example.com");
  // The other user's call must not show up in this user's log totals.
  proxy.call(other.token, "link_session");
  // 24 calls one second apart, plus the exchange_token from linking, make 25 records.
  for (int i = 0; i < 24; ++i) {
    proxy.call(session.token, "link_session");
    proxy.advance_seconds(1);
  }
  std::string external_id = proxy.link_bank(session.token, "public-sandbox-usage");

  Json first = body_of(proxy.get("/api/usage/log", session.token));
  // 20 records per page, so 25 records fill 2 pages.
  EXPECT_EQ(first["total"], 25);
  EXPECT_EQ(first["page"], 1);
  EXPECT_EQ(first["pages"], 2);
  ASSERT_EQ(first["records"].size(), 20u);
  EXPECT_EQ(first["records"][0]["capability"], "exchange_token");

  Json second = body_of(proxy.get("/api/usage/log?page=2", session.token));
  EXPECT_EQ(second["records"].size(), 5u);
  // A page past the last one is empty rather than an error.
  EXPECT_EQ(body_of(proxy.get("/api/usage/log?page=3", session.token))["records"].size(), 0u);

  Json filtered = body_of(proxy.get(
      "/api/usage/log?capability=exchange_token&provider=plaid&status=success", session.token));
  EXPECT_EQ(filtered["total"], 1);
  EXPECT_EQ(filtered["pages"], 1);
  // start_date is inclusive. The proxy's current day keeps all 25 records, and the following day
  // keeps none.
  EXPECT_EQ(body_of(proxy.get("/api/usage/log?start_date=2024-03-15", session.token))["total"], 25);
  EXPECT_EQ(body_of(proxy.get("/api/usage/log?start_date=2024-03-16", session.token))["total"], 0);
  EXPECT_EQ(body_of(proxy.get("/api/usage/log?status=failed", session.token))["total"], 0);

  // Pages must be positive integers written as digits. Dates must be real calendar days in
  // year-month-day form.
  for (const char* bad : {"page=0", "page=-1", "page=two", "page=1.5", "start_date=2024-02-30",
                          "start_date=15.03.2024"}) {
    Response response = proxy.get(std::string("/api/usage/log?") + bad, session.token);
    EXPECT_EQ(response.status, 400) << bad;
    EXPECT_TRUE(body_of(response).contains("error")) << bad;
  }
}

TEST(Billing, SummarySeparatesThisMonthFromEarlierOnes) {
  TestProxy proxy({.access_ttl_seconds = 365 * 24 * 3600});
  auto session = proxy.sign_up();
  proxy.call(session.token, "link_session");                                           // March: 0.5
  std::string external_id = proxy.link_bank(session.token, "public-sandbox-summary");  // 30
  proxy.advance_seconds(20 * 24 * 3600);                                               // April 4th
  proxy.call(session.token, "get_accounts", {{"external_id", external_id}});           // 0.5
  proxy.call(session.token, "sync_transactions", {{"external_id", external_id}});      // 1.5

  Response response = proxy.get("/api/usage/summary", session.token);
  ASSERT_EQ(response.status, 200);
  Json summary = body_of(response);
  // This month holds get_accounts and sync_transactions. Totals are 0.5 + 1.5 = 2.0, raw cost 0.3
  // + 0.5 = 0.8, and markup 0.2 + 1.0 = 1.2. All time adds the previous month's 0.5 + 30 to reach
  // 32.5.
  EXPECT_EQ(summary["this_month_total_cents"], 2.0);
  EXPECT_EQ(summary["this_month_raw_cost_cents"], 0.8);
  EXPECT_EQ(summary["this_month_markup_cents"], 1.2);
  EXPECT_EQ(summary["all_time_total_cents"], 32.5);
  EXPECT_EQ(summary["call_count_this_month"], 2);
  ASSERT_EQ(summary["breakdown_by_capability"].size(), 2u);
  // sync_transactions, the costlier of the two capabilities this month, comes first.
  EXPECT_EQ(summary["breakdown_by_capability"][0]["capability"], "sync_transactions");
  EXPECT_EQ(summary["breakdown_by_provider"][0]["total_cents"], 2.0);

  // Twelve months, oldest first, ending with the clock's current month at index 11. Index 10 holds
  // the previous month's 0.5 + 30 = 30.5.
  Json months = summary["last_12_months"];
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[0]["month"], "2023-05");
  EXPECT_EQ(months[10]["month"], "2024-03");
  EXPECT_EQ(months[10]["total_cents"], 30.5);
  EXPECT_EQ(months[10]["call_count"], 2);
  EXPECT_EQ(months[11]["month"], "2024-04");
  EXPECT_EQ(months[11]["total_cents"], 2.0);
}

}  // namespace
}  // namespace sandbox::testing
