/*
 * Produces the deterministic events of the fake bank from a connection's seed. A Builder collects
 * one run's events and numbers transactions with a serial counter owned by the caller, so ids stay
 * distinct across runs when that counter is saved. history lays out recurring rent, payroll,
 * bills, transfers and random purchases over the shape's days ending today. next_day takes the
 * live transactions, posts or cancels the pending ones, corrects one recent purchase and adds new
 * pending purchases. Each day's randomness comes from a Prng seeded by the connection seed and a
 * stream label, so the same day repeats its output.
 */
#include "bank/generator.h"

#include <cstdio>
#include <string_view>

#include "bank/prng.h"
#include "calendar.h"

namespace sandbox::bank {

namespace {

struct Merchant {
  const char* name;
  const char* merchant_name;
  std::vector<std::string> category;
  std::int64_t min_cents;
  std::int64_t max_cents;
  bool tips;         // a tip is added when the charge posts
  int card_percent;  // how often it goes on the credit card rather than checking
};

// A function-local static, so the table is built once, on first use.
const std::vector<Merchant>& merchants() {
  static const std::vector<Merchant> all = {
      {"GREENLEAF GROCERY #214",
       "Greenleaf Grocery",
       {"Shops", "Supermarkets and Groceries"},
       2500,
       14000,
       false,
       60},
      {"BLUE FERN CAFE",
       "Blue Fern Cafe",
       {"Food and Drink", "Restaurants", "Coffee Shop"},
       400,
       950,
       true,
       80},
      {"SQ *TIDEWATER TACOS",
       "Tidewater Tacos",
       {"Food and Drink", "Restaurants"},
       1200,
       4500,
       true,
       80},
      {"QUICKFUEL 0042", "QuickFuel", {"Travel", "Gas Stations"}, 3000, 7000, false, 70},
      {"CITY TRANSIT FARE",
       "City Transit",
       {"Travel", "Public Transportation Services"},
       275,
       275,
       false,
       50},
      {"STREAMLY *SUBSCRIPTION", "Streamly", {"Service", "Subscription"}, 1549, 1549, false, 100},
      {"PINECREST PHARMACY", "Pinecrest Pharmacy", {"Shops", "Pharmacies"}, 800, 6000, false, 50},
      {"BOOKNOOK ONLINE", "BookNook", {"Shops", "Bookstores"}, 1000, 5000, false, 90},
      {"HOLLOW OAK HARDWARE",
       "Hollow Oak Hardware",
       {"Shops", "Hardware Store"},
       1500,
       9000,
       false,
       60},
      {"CINEMA NORTHSIDE 8",
       "Cinema Northside",
       {"Recreation", "Arts and Entertainment", "Movie Theatres"},
       1200,
       3200,
       false,
       80},
  };
  return all;
}

// Tips are looked up by the transaction's raw name, so only names exactly equal to a merchant's
// name qualify.
bool merchant_tips(const std::string& name) {
  for (const auto& merchant : merchants()) {
    if (name == merchant.name) return merchant.tips;
  }
  return false;
}

// Sixteen lowercase hex digits, zero-padded, so ids have a fixed length.
std::string hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Stream labels keep the random sequences of history days, later bank days
// and account ids apart.
constexpr std::uint64_t kAccountStream = 1;
constexpr std::uint64_t kOpeningStream = 2;
constexpr std::uint64_t kTransactionStream = 3;
// A day's number is added to its base to seed that day's Prng.
constexpr std::uint64_t kHistoryDayStream = 1'000'000;
constexpr std::uint64_t kBankDayStream = 2'000'000'000;

}  // namespace

// Collects the events of one run and hands out transaction ids.
struct Generator::Builder {
  // A reference to the caller's counter, so every id handed out advances it.
  const Generator& generator;
  std::int64_t& serial;
  std::vector<BankEvent> events;

  BankTransaction make(AccountRole role, std::int64_t amount_cents, const std::string& date,
                       std::string name, std::string merchant_name,
                       std::vector<std::string> category, bool pending) {
    BankTransaction transaction;
    transaction.id = next_id();
    transaction.account_id = generator.account_id(role);
    transaction.amount_cents = amount_cents;
    transaction.date = date;
    transaction.name = std::move(name);
    transaction.merchant_name = std::move(merchant_name);
    transaction.category = std::move(category);
    transaction.pending = pending;
    return transaction;
  }

  void add(BankTransaction transaction) {
    events.push_back({BankEvent::Kind::Added, std::move(transaction)});
  }

  void purchase(Prng& rng, const std::string& date, bool pending) {
    const auto& list = merchants();
    // The merchant is picked uniformly, then card_percent decides between the credit card and
    // checking.
    const Merchant& merchant = list[rng.between(0, static_cast<std::int64_t>(list.size()) - 1)];
    AccountRole role =
        rng.chance(merchant.card_percent) ? AccountRole::Credit : AccountRole::Checking;
    add(make(role, rng.between(merchant.min_cents, merchant.max_cents), date, merchant.name,
             merchant.merchant_name, merchant.category, pending));
  }

  std::string next_id() {
    // Serial n always yields the same id for a given seed: the Prng is seeded from the transaction
    // stream plus the serial times a fixed multiplier.
    return "txn_" + hex16(Prng(derive_seed(generator.m_seed, kTransactionStream) +
                               static_cast<std::uint64_t>(serial++) * 0x9e3779b97f4a7c15ULL)
                              .next());
  }
};

Generator::Generator(std::uint64_t seed, const Institution& institution, HistoryShape shape)
    : m_seed(seed), m_institution(institution), m_shape(shape) {}

std::string Generator::account_id(AccountRole role) const {
  // Account ids depend only on the seed and the role, so they are the same on every call; roles
  // are spaced 16 apart in the stream label.
  return "acc_" +
         hex16(derive_seed(m_seed, kAccountStream + 16 * static_cast<std::uint64_t>(role)));
}

std::int64_t Generator::opening_cents(AccountRole role) const {
  // The role's numeric value indexes the institution's accounts, so that list must be ordered by
  // role.
  const auto& account = m_institution.accounts[static_cast<std::size_t>(role)];
  auto variation = static_cast<std::int64_t>(
      derive_seed(m_seed, kOpeningStream + 16 * static_cast<std::uint64_t>(role)) % 50000);
  return account.opening_cents + variation;
}

std::vector<BankEvent> Generator::history(std::int64_t today, std::int64_t& serial) const {
  Builder out{*this, serial, {}};
  // Payday is any day where day plus phase is a multiple of 14; e.g. phase 3 puts paydays on days
  // 11, 25 and 39.
  const std::int64_t payday_phase = static_cast<std::int64_t>(m_seed % 14);
  // Covers the shape's days ending on today; e.g. 3 days with today at 100 gives days 98, 99 and
  // 100.
  for (std::int64_t day = today - m_shape.days + 1; day <= today; ++day) {
    Prng rng(derive_seed(m_seed, kHistoryDayStream + static_cast<std::uint64_t>(day)));
    const std::string date = calendar::format_date(day);
    const int day_of_month = calendar::day_of_month(day);

    if (day_of_month == 1) {
      out.add(out.make(AccountRole::Checking, 145000, date, "ASHGROVE APARTMENTS RENT", "",
                       {"Payment", "Rent"}, false));
    }
    if ((day + payday_phase) % 14 == 0) {
      out.add(out.make(AccountRole::Checking, -215000, date, "BRIGHTLINE LOGISTICS PAYROLL",
                       "Brightline Logistics", {"Transfer", "Payroll"}, false));
    }
    if (day_of_month == 12) {
      out.add(out.make(AccountRole::Checking, rng.between(6000, 14000), date,
                       "HARBOR LIGHT ELECTRIC", "Harbor Light Electric",
                       {"Service", "Utilities", "Electric"}, false));
    }
    if (day_of_month == 15) {
      out.add(out.make(AccountRole::Checking, 20000, date, "TRANSFER TO SAVINGS", "",
                       {"Transfer", "Internal Account Transfer"}, false));
      out.add(out.make(AccountRole::Savings, -20000, date, "TRANSFER FROM CHECKING", "",
                       {"Transfer", "Internal Account Transfer"}, false));
    }
    if (day_of_month == 20) {
      std::int64_t payment = rng.between(30000, 60000);
      out.add(out.make(AccountRole::Checking, payment, date, "CARD AUTOPAY", "",
                       {"Payment", "Credit Card"}, false));
      out.add(out.make(AccountRole::Credit, -payment, date, "AUTOPAY PAYMENT - THANK YOU", "",
                       {"Payment", "Credit Card"}, false));
    }
    if (day_of_month == 28) {
      out.add(out.make(AccountRole::Savings, -rng.between(300, 1200), date, "INTEREST PAYMENT", "",
                       {"Interest", "Interest Earned"}, false));
    }
    // Purchases made yesterday and today are pending, which leaves the first released bank day
    // something to post.
    const bool recent = day >= today - 1;
    // With purchases_per_day set, rng.between is not called, so the rest of that day's draws shift
    // compared with a random count.
    std::int64_t purchases =
        m_shape.purchases_per_day ? *m_shape.purchases_per_day : rng.between(0, 3);
    for (std::int64_t n = purchases; n > 0; --n) out.purchase(rng, date, recent);
    // Refunds are negative amounts on the credit card, like the autopay payment.
    if (rng.chance(4)) {
      out.add(out.make(AccountRole::Credit, -rng.between(1000, 5000), date,
                       "BOOKNOOK ONLINE REFUND", "BookNook", {"Shops", "Bookstores"}, false));
    }
  }
  return std::move(out.events);
}

std::vector<BankEvent> Generator::next_day(std::int64_t day_number, std::int64_t today,
                                           const std::vector<BankTransaction>& live,
                                           std::int64_t& serial) const {
  Builder out{*this, serial, {}};
  // Seeded by the day number, not the date, so the n-th released day draws the same numbers
  // whenever it happens.
  Prng rng(derive_seed(m_seed, kBankDayStream + static_cast<std::uint64_t>(day_number)));
  const std::string date = calendar::format_date(today);

  // Pending purchases post under new ids; every fourth day the first one is
  // cancelled instead and simply disappears.
  bool cancel_one = day_number % 4 == 0;
  // Every pending transaction is removed. All but a cancelled one return as a posted copy with a
  // new id, linked to the old id through pending_transaction_id.
  for (const auto& transaction : live) {
    if (!transaction.pending) continue;
    out.events.push_back({BankEvent::Kind::Removed, transaction});
    if (cancel_one) {
      cancel_one = false;
      continue;
    }
    BankTransaction posted = transaction;
    posted.id = out.next_id();
    posted.pending = false;
    posted.pending_transaction_id = transaction.id;
    if (merchant_tips(transaction.name)) {
      // Adds a 15 to 20 percent tip rounded to the nearest cent; e.g. 1000 cents at 18 gives
      // (18000 + 50) / 100 = 180, so 1180 posts.
      posted.amount_cents += (transaction.amount_cents * rng.between(15, 20) + 50) / 100;
    }
    out.add(std::move(posted));
  }

  // A price correction on one of the ten latest posted purchases.
  std::vector<const BankTransaction*> candidates;
  // live still lists today's pending transactions as pending, so only purchases posted earlier
  // qualify; they also need more than 100 cents and a merchant name.
  for (const auto& transaction : live) {
    if (!transaction.pending && transaction.amount_cents > 100 &&
        !transaction.merchant_name.empty()) {
      candidates.push_back(&transaction);
    }
  }
  if (!candidates.empty()) {
    // The pick comes from the last ten candidates at most, in live order; e.g. 25 candidates and a
    // draw of 3 pick index 21.
    std::int64_t window = std::min<std::int64_t>(10, static_cast<std::int64_t>(candidates.size()));
    const auto& chosen =
        *candidates[candidates.size() - 1 - static_cast<std::size_t>(rng.between(0, window - 1))];
    BankTransaction corrected = chosen;
    // Lowers the amount by 100 to 500 cents but never below 100; e.g. 350 minus 400 becomes 100.
    corrected.amount_cents =
        std::max<std::int64_t>(100, chosen.amount_cents - rng.between(100, 500));
    out.events.push_back({BankEvent::Kind::Modified, std::move(corrected)});
  }

  // One to three new pending purchases dated today, which the next released day will post or
  // cancel.
  for (std::int64_t n = rng.between(1, 3); n > 0; --n) out.purchase(rng, date, true);
  // Every seventh day an incoming transfer arrives in checking as a negative amount.
  if (day_number % 7 == 0) {
    out.add(out.make(AccountRole::Checking, -rng.between(1000, 8000), date,
                     "P2P TRANSFER FROM J RIVERA", "", {"Transfer", "Deposit"}, false));
  }
  return std::move(out.events);
}

}  // namespace sandbox::bank
