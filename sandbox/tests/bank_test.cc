/*
 * Tests the sandbox bank behind the proxy. It checks the seeded generator that builds a
 * transaction history, cursor sync folded into a client-side ledger and compared with the bank's
 * own full listing, offset paging, refusal of foreign cursors and connections, and public-token
 * linking. Each test builds its own TestProxy, signs up, links a bank through a public token and
 * drives capabilities through call or invoke. It advances the proxy clock to make new bank days
 * appear. Cursor strings passed by reference carry the sync position between calls, so each sync
 * resumes where the previous one stopped.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bank/generator.h"
#include "bank/institutions.h"
#include "bank/sync_cursor.h"
#include "calendar.h"
#include "test_proxy.h"

namespace sandbox::testing {
namespace {

using bank::BankEvent;
using bank::Generator;

// Every generator and date assertion below measures from this day. The dereference relies on
// parse_date accepting this literal.
const std::int64_t kToday = *calendar::parse_date("2024-03-15");

TEST(BankGenerator, HistoryIsDeterministicAndVaried) {
  // Only the first institution is used; the test needs the list to hold at least one entry.
  const auto& institution = bank::institutions()[0];
  // history advances the serial it is given, so each generator gets its own counter starting at
  // zero; the last assertion expects serial_a to end equal to the number of events produced.
  std::int64_t serial_a = 0;
  std::int64_t serial_b = 0;
  std::int64_t serial_c = 0;
  // The same seed and institution twice give a and b, which must match event for event. Seed 43
  // gives c, whose first id must differ.
  auto a = Generator(42, institution).history(kToday, serial_a);
  auto b = Generator(42, institution).history(kToday, serial_b);
  auto c = Generator(43, institution).history(kToday, serial_c);

  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Comparing the stored JSON covers every persisted field, not just the ids.
    EXPECT_EQ(a[i].transaction.to_stored_json(), b[i].transaction.to_stored_json());
  }
  EXPECT_NE(a.front().transaction.id, c.front().transaction.id);

  std::set<std::string> ids;
  bool money_in = false, money_out = false, pending = false, posted = false;
  std::set<std::string> accounts;
  for (const auto& event : a) {
    const auto& t = event.transaction;
    EXPECT_EQ(event.kind, BankEvent::Kind::Added);
    EXPECT_TRUE(ids.insert(t.id).second) << "duplicate id " << t.id;
    // The earliest allowed date is 89 days before kToday, so the default history spans 90 days,
    // today included.
    EXPECT_GE(t.date, "2023-12-17");
    EXPECT_LE(t.date, "2024-03-15");
    // Only the last two days hold pending purchases.
    if (t.pending) EXPECT_GE(t.date, "2024-03-14");
    // Negative amounts count as money coming in and positive as money going out, so a passing
    // history needs both signs.
    money_in |= t.amount_cents < 0;
    money_out |= t.amount_cents > 0;
    pending |= t.pending;
    posted |= !t.pending;
    accounts.insert(t.account_id);
  }
  EXPECT_GT(a.size(), 100u);
  EXPECT_TRUE(money_in && money_out && pending && posted);
  // Three accounts, the same count the linking test below finds through get_accounts.
  EXPECT_EQ(accounts.size(), 3u);
  EXPECT_EQ(serial_a, static_cast<std::int64_t>(a.size()));
}

// Folds sync results into the client's view of the connection, as the
// desktop program's bank sync does.
struct ClientLedger {
  // Keyed by the transaction id field. An added id must be new, a modified id must already exist,
  // and a removed id must be present exactly once.
  std::map<std::string, Json> transactions;
  // Counts every sync call made through this ledger across all sync_all calls; it is never reset.
  int pages = 0;

  // Syncs until has_more is false; returns the last page.
  Json sync_all(TestProxy& proxy, const std::string& token, const std::string& external_id,
                std::string& cursor, int count) {
    Json page;
    do {
      Json payload = {{"external_id", external_id}, {"count", count}};
      // An empty cursor means start from the beginning, so the key is left out rather than sent
      // empty.
      if (!cursor.empty()) payload["cursor"] = cursor;
      page = proxy.call(token, "sync_transactions", payload);
      for (const auto& t : page["added"]) {
        EXPECT_FALSE(transactions.contains(t["plaid_transaction_id"])) << "added twice";
        transactions[t["plaid_transaction_id"]] = t;
      }
      for (const auto& t : page["modified"]) {
        EXPECT_TRUE(transactions.contains(t["plaid_transaction_id"])) << "modified unknown";
        transactions[t["plaid_transaction_id"]] = t;
      }
      for (const auto& t : page["removed"]) {
        EXPECT_EQ(transactions.erase(t["plaid_transaction_id"]), 1u) << "removed unknown";
      }
      // count bounds the three lists together, not each list on its own.
      EXPECT_LE(page["added"].size() + page["modified"].size() + page["removed"].size(),
                static_cast<std::size_t>(count));
      // Written back through the reference, so a later sync_all with the same string returns only
      // changes made since this page.
      cursor = page["next_cursor"];
      ++pages;
    } while (page["has_more"] == true);
    return page;
  }
};

// Lists every transaction in one call, using a date range wide enough for any generated date. The
// has_more check makes the test fail rather than compare against a partial view if the history
// ever exceeds 500 rows.
std::map<std::string, Json> bank_view(TestProxy& proxy, const std::string& token,
                                      const std::string& external_id) {
  std::map<std::string, Json> view;
  Json page = proxy.call(token, "get_transactions",
                         {{"external_id", external_id},
                          {"start_date", "2000-01-01"},
                          {"end_date", "2100-01-01"},
                          {"count", 500}});
  for (const auto& t : page["transactions"]) view[t["plaid_transaction_id"]] = t;
  EXPECT_EQ(page["has_more"], false);
  return view;
}

TEST(BankSync, CursorPagesAddUpToTheBanksOwnViewDayAfterDay) {
  // A year-long access lifetime keeps the token valid while the clock moves forward six days.
  TestProxy proxy({.access_ttl_seconds = 365 * 24 * 3600});
  auto session = proxy.sign_up();
  // Adds credit so the balance stays ahead of the many small-page syncs, each of which is charged.
  proxy.call(session.token, "add_credits", {{"amount_cents", 10000}});
  std::string external_id = proxy.link_bank(session.token, "public-sandbox-sync");

  ClientLedger client;
  std::string cursor;
  // A history of more than 100 events at 100 per page forces at least two pages.
  client.sync_all(proxy, session.token, external_id, cursor, 100);
  EXPECT_GE(client.pages, 2) << "the history should take more than one page";
  // After the first full sync, the folded client state must equal the bank's own listing.
  EXPECT_EQ(client.transactions, bank_view(proxy, session.token, external_id));

  // Each later sync from an up-to-date cursor is a new bank day: pending
  // purchases post under new ids and their pending versions are removed.
  bool saw_modified = false, saw_removed = false, saw_posting = false;
  for (int day = 1; day <= 6; ++day) {
    SCOPED_TRACE(day);
    proxy.advance_seconds(24 * 3600);
    // A copy is taken, so the loops below can tell modified, new and removed ids apart after the
    // sync.
    auto before = client.transactions;
    // Small pages put page boundaries inside the day's changes.
    Json last = client.sync_all(proxy, session.token, external_id, cursor, 3);
    EXPECT_EQ(client.transactions, bank_view(proxy, session.token, external_id));
    // An existing id whose content changed counts as modified. A new id carrying
    // pending_transaction_id is a posting: its pending version must be gone, and the posting
    // itself must not be pending.
    for (const auto& [id, t] : client.transactions) {
      if (before.contains(id)) {
        saw_modified |= before.at(id) != t;
      } else if (t.contains("pending_transaction_id")) {
        saw_posting = true;
        EXPECT_FALSE(client.transactions.contains(t["pending_transaction_id"]));
        EXPECT_EQ(t["pending"], false);
      }
    }
    // A removal shows up as an id from the snapshot that no longer exists.
    for (const auto& [id, t] : before) saw_removed |= !client.transactions.contains(id);
  }
  // Across the six days, each of the three kinds of change must appear at least once.
  EXPECT_TRUE(saw_modified && saw_removed && saw_posting);

  // A fresh client without a cursor gets the same state in one go.
  ClientLedger fresh;
  std::string no_cursor;
  // A minute is far short of the day the loop above uses to produce new changes, so the fresh
  // client is expected to see the same state.
  proxy.advance_seconds(60);
  fresh.sync_all(proxy, session.token, external_id, no_cursor, 500);
  EXPECT_EQ(fresh.transactions, client.transactions);
}

TEST(BankSync, ABigHistoryPagesThroughTenThousandTransactionsTheSameEveryTime) {
  // 370 days of 27 purchases give 9990, so the 10000 asserted below is reached only with the
  // history's other entries.
  const bank::HistoryShape big{.days = 370, .purchases_per_day = 27};
  // A new proxy per run means two runs share no state, so equal results show that the history
  // depends only on the shape and the public token. One hour of access suffices because the clock
  // is never advanced.
  auto first_sync = [&](int& pages) {
    TestProxy proxy({.access_ttl_seconds = 3600, .bank_history = big});
    auto session = proxy.sign_up();
    proxy.call(session.token, "add_credits", {{"amount_cents", 10000}});
    std::string external_id = proxy.link_bank(session.token, "public-sandbox-big");
    ClientLedger client;
    std::string cursor;
    client.sync_all(proxy, session.token, external_id, cursor, 100);
    pages = client.pages;
    // Without a count, get_transactions still reports total_transactions, which must match the
    // number of synced transactions.
    Json listed = proxy.call(
        session.token, "get_transactions",
        {{"external_id", external_id}, {"start_date", "2000-01-01"}, {"end_date", "2100-01-01"}});
    EXPECT_EQ(listed["total_transactions"], client.transactions.size());
    return client.transactions;
  };
  int pages = 0;
  auto transactions = first_sync(pages);
  ASSERT_GE(transactions.size(), 10000u);
  // Every page except the last carries exactly 100 changes. For example, 10123 transactions give
  // (10123 + 99) / 100 = 102 pages.
  EXPECT_EQ(pages, static_cast<int>((transactions.size() + 99) / 100));

  std::set<std::string> dates;
  for (const auto& [id, t] : transactions) dates.insert(t["date"].get<std::string>());
  // The oldest date is 369 days before kToday. Together with 370 distinct dates, this means every
  // day in the range holds at least one transaction.
  EXPECT_EQ(*dates.begin(), calendar::format_date(kToday - 369));
  EXPECT_EQ(*dates.rbegin(), "2024-03-15");
  EXPECT_EQ(dates.size(), 370u);

  int again = 0;
  EXPECT_EQ(first_sync(again), transactions) << "the same token must give the same history";
}

TEST(BankSync, RefusesCursorsAndConnectionsThatAreNotTheCallers) {
  TestProxy proxy;
  auto ada = proxy.sign_up("ada@example.com");
  auto bob = proxy.sign_up("bob@example.com");
  std::string ada_bank = proxy.link_bank(ada.token, "public-sandbox-ada");
  std::string bob_bank = proxy.link_bank(bob.token, "public-sandbox-bob");
  // A cursor valid for bob's connection, used below against ada's.
  std::string bob_cursor =
      proxy.call(bob.token, "sync_transactions", {{"external_id", bob_bank}})["next_cursor"];

  // Garbage, another connection's cursor, and a position past the end.
  for (const std::string& cursor :
       {std::string("garbage!"), bob_cursor, bank::encode_cursor(ada_bank, 99999)}) {
    Response response = proxy.invoke(ada.token, "sync_transactions",
                                     {{"external_id", ada_bank}, {"cursor", cursor}});
    EXPECT_EQ(response.status, 400) << cursor;
    EXPECT_EQ(body_of(response)["code"], "invalid_cursor") << cursor;
  }
  // Another user's connection is answered as not found, the same as any id the caller does not
  // own.
  Response foreign = proxy.invoke(ada.token, "get_accounts", {{"external_id", bob_bank}});
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(body_of(foreign)["code"], "item_not_found");
  // Refused calls cost nothing: 500 - 30 for the link only.
  EXPECT_EQ(proxy.call(ada.token, "get_balance")["balance_cents"], 470.0);
}

TEST(BankTransactions, OffsetPagesCoverTheRangeNewestFirst) {
  TestProxy proxy;
  auto session = proxy.sign_up();
  std::string external_id = proxy.link_bank(session.token, "public-sandbox-offset");

  Json payload = {{"external_id", external_id},
                  {"start_date", "2024-01-01"},
                  {"end_date", "2024-03-15"},
                  {"offset", 0},
                  {"count", 40}};
  std::vector<Json> all;
  // -1 marks that no page has arrived yet; the first page's total becomes the reference for every
  // later page.
  std::int64_t total = -1;
  int calls = 0;
  for (;;) {
    Json page = proxy.call(session.token, "get_transactions", payload);
    ++calls;
    if (total < 0) total = page["total_transactions"];
    EXPECT_EQ(page["total_transactions"], total);
    for (const auto& t : page["transactions"]) all.push_back(t);
    // next_offset equals the number of rows received so far, so it doubles as the start of the
    // next request.
    EXPECT_EQ(page["next_offset"], static_cast<std::int64_t>(all.size()));
    if (page["has_more"] != true) break;
    payload["offset"] = page["next_offset"];
  }
  EXPECT_EQ(static_cast<std::int64_t>(all.size()), total);
  // Ceiling division: for example, 95 rows at 40 per page take 3 calls.
  EXPECT_EQ(calls, (total + 39) / 40);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(ids.insert(all[i]["plaid_transaction_id"]).second);
    EXPECT_GE(all[i]["date"], "2024-01-01");
    // Dates never increase along the concatenated pages, so ordering holds across page boundaries,
    // newest first.
    if (i > 0) EXPECT_GE(all[i - 1]["date"], all[i]["date"]);
  }

  // An offset past the end returns an empty page with has_more false, not an error.
  payload["offset"] = total + 10;
  Json beyond = proxy.call(session.token, "get_transactions", payload);
  EXPECT_EQ(beyond["transactions"].size(), 0u);
  EXPECT_EQ(beyond["has_more"], false);
}

TEST(BankLinking, PublicTokensLinkOnceAndNameTheBank) {
  TestProxy proxy;
  auto session = proxy.sign_up();

  Json link = proxy.call(session.token, "link_session",
                         {{"products", {"transactions"}},
                          {"redirect_uri", "http://127.0.0.1:47629/plaid_link_window.html"}});
  EXPECT_TRUE(link["link_token"].get<std::string>().starts_with("link-sandbox-"));

  std::string first = proxy.link_bank(session.token, "public-sandbox-same", "Meridian Peaks Bank");
  // A public token can be exchanged once; the second exchange of the same token is refused.
  Response again =
      proxy.invoke(session.token, "exchange_token", {{"public_token", "public-sandbox-same"}});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(body_of(again)["code"], "invalid_public_token");
  // A link token is not accepted where a public token is expected.
  EXPECT_EQ(
      proxy.invoke(session.token, "exchange_token", {{"public_token", "link-sandbox-1"}}).status,
      400);

  Json accounts = proxy.call(session.token, "get_accounts", {{"external_id", first}});
  EXPECT_EQ(accounts["institution_name"], "Meridian Peaks Bank");
  std::multiset<std::string> types;
  std::set<std::string> masks;
  for (const auto& account : accounts["accounts"]) {
    types.insert(account["account_type"]);
    masks.insert(account["mask"]);
    EXPECT_TRUE(account["current_balance"].is_number());
    EXPECT_TRUE(account["available_balance"].is_number());
  }
  // A multiset, because two accounts share the depository type.
  EXPECT_EQ(types, (std::multiset<std::string>{"credit", "depository", "depository"}));
  EXPECT_EQ(masks, (std::set<std::string>{"4401", "4402", "9901"}));

  // Linking the same bank again yields new account ids with the same masks.
  std::string second =
      proxy.link_bank(session.token, "public-sandbox-other", "Meridian Peaks Bank");
  Json again_accounts = proxy.call(session.token, "get_accounts", {{"external_id", second}});
  // A second link to the same bank creates new account ids but keeps the masks.
  EXPECT_NE(again_accounts["accounts"][0]["plaid_account_id"],
            accounts["accounts"][0]["plaid_account_id"]);
  EXPECT_EQ(again_accounts["accounts"][0]["mask"], accounts["accounts"][0]["mask"]);
}

}  // namespace
}  // namespace sandbox::testing
