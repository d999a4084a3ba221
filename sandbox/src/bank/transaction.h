#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json.h"

namespace sandbox::bank {

// One transaction as the fake bank keeps it. Amounts are whole cents;
// positive is money leaving the account.
struct BankTransaction {
  std::string id;
  std::string account_id;
  std::int64_t amount_cents = 0;
  std::string date;  // YYYY-MM-DD
  std::string name;
  std::string merchant_name;  // empty when the bank names no merchant
  std::vector<std::string> category;
  bool pending = false;
  std::string pending_transaction_id;  // the pending transaction this posted one replaces

  // The form the capabilities return; amounts in dollars.
  Json to_client_json() const;
  // The form kept in the state database.
  Json to_stored_json() const;
  static BankTransaction from_stored_json(const Json& stored);
};

struct BankEvent {
  enum class Kind { Added, Modified, Removed };
  Kind kind;
  BankTransaction transaction;  // only the id matters for Removed
};

const char* kind_name(BankEvent::Kind kind);
BankEvent::Kind kind_from_name(const std::string& name);

}  // namespace sandbox::bank
