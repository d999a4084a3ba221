#pragma once

#include <cstdint>
#include <string>

#include "accounts.h"
#include "bank/bank.h"
#include "clock.h"
#include "crypto.h"
#include "database.h"
#include "jwt.h"
#include "ledger.h"
#include "sessions.h"

namespace sandbox {

struct ServiceConfig {
  std::string state_path = ":memory:";
  std::int64_t access_ttl_seconds = 900;
  std::int64_t refresh_ttl_seconds = 30 * 24 * 3600;
  // Granted at sign-up so the bank flows can be tried at once.
  std::int64_t starting_balance_cents = 500;
  // Top-ups by card through the card processor stand-in; off, top-ups are
  // free development credits.
  bool card_payments = false;
  // Top-ups are refused with 403 "beta_mode", as before a service opens them.
  bool beta_mode = false;
  // The key the card script is set up with; chosen at random when empty.
  std::string publishable_key;
  crypto::PasswordCost password_cost = crypto::PasswordCost::interactive();
  Clock clock = system_clock();
  bank::HistoryShape bank_history;
};

// Everything a request handler works with. The database and the stores are
// used from one thread at a time; the router serialises requests.
class Service {
 public:
  explicit Service(ServiceConfig config);

  const ServiceConfig& config() const { return m_config; }
  std::int64_t now_millis() const { return m_config.clock(); }

  Database& db() { return m_db; }
  Accounts& accounts() { return m_accounts; }
  Sessions& sessions() { return m_sessions; }
  Ledger& ledger() { return m_ledger; }
  bank::Bank& bank() { return m_bank; }

 private:
  ServiceConfig m_config;
  Database m_db;
  TokenSigner m_signer;
  Accounts m_accounts;
  Sessions m_sessions;
  Ledger m_ledger;
  bank::Bank m_bank;
};

}  // namespace sandbox
