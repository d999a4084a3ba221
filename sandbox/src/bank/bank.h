#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bank/generator.h"
#include "bank/institutions.h"
#include "bank/transaction.h"
#include "clock.h"
#include "database.h"
#include "json.h"

namespace sandbox::bank {

// One linked connection of a user.
struct BankItem {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::string external_id;
  const Institution* institution = nullptr;
  std::string institution_name;  // as the linking reported it
  std::uint64_t seed = 0;
  // 0: nothing happened yet; 1: the history is out; n: n - 1 bank days since.
  std::int64_t released_days = 0;
  std::int64_t next_serial = 0;
};

// The deterministic fake bank behind the bank capabilities.
//
// Each connection has a stream of events (added, modified, removed) kept in
// the state database, and the live transactions that result. The history is
// released on first use. A sync that arrives with a cursor at the end of the
// stream (the client is up to date) makes one more bank day happen first, so
// consecutive syncs see pending purchases post, corrections and removals.
class Bank {
 public:
  Bank(Database& db, Clock clock, HistoryShape history = {});

  // Turns a public token from the link widget into a connection. The token's
  // text seeds the connection's data; each token can be exchanged once. The
  // bank is the one `institution_name` names, else `picked` (the bank the
  // widget issued the token for), else one chosen by the token's text.
  BankItem link(std::int64_t user_id, std::string_view public_token,
                const std::optional<std::string>& institution_name,
                const Institution* picked = nullptr);
  // The user's connection with that external id; ApiError 404 otherwise.
  BankItem find(std::int64_t user_id, std::string_view external_id);

  Json accounts(BankItem& item);

  struct SyncPage {
    Json added = Json::array();
    Json modified = Json::array();
    Json removed = Json::array();
    std::string next_cursor;
    bool has_more = false;
  };
  // Changes after `cursor` (from the beginning without one), at most `count`
  // events' worth. ApiError 400 "invalid_cursor" for a foreign or unknown cursor.
  SyncPage sync(BankItem& item, const std::optional<std::string>& cursor, std::int64_t count);

  struct TransactionPage {
    Json transactions = Json::array();
    std::int64_t total = 0;
    std::int64_t next_offset = 0;
    bool has_more = false;
  };
  // Live transactions dated within [start_day, end_day], newest first.
  TransactionPage transactions(BankItem& item, std::int64_t start_day, std::int64_t end_day,
                               std::int64_t offset, std::int64_t count);

 private:
  void ensure_history(BankItem& item);
  void release_next_day(BankItem& item);
  void append(BankItem& item, const std::vector<BankEvent>& events);
  std::int64_t last_position(const BankItem& item);
  std::vector<BankTransaction> live(const BankItem& item);
  std::int64_t today() const;

  Database& m_db;
  Clock m_clock;
  HistoryShape m_history;
};

}  // namespace sandbox::bank
