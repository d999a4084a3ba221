/*
 * Converts a fake-bank transaction to the JSON returned to clients and to the JSON kept in
 * storage, and reads the stored form back. It also maps event kinds to and from their names. The
 * stored form keeps every field, so a stored record can be rebuilt exactly. The client form
 * converts the amount to dollars and leaves out empty optional fields.
 */
#include "transaction.h"

#include <stdexcept>

namespace sandbox::bank {

Json BankTransaction::to_client_json() const {
  Json json = {{"plaid_transaction_id", id},
               {"plaid_account_id", account_id},
               {"amount", static_cast<double>(amount_cents) / 100.0},
               {"iso_currency_code", "USD"},
               {"date", date},
               {"name", name}};
  // Empty merchant and pending ids are left out of the client form rather than sent as empty
  // strings.
  if (!merchant_name.empty()) json["merchant_name"] = merchant_name;
  json["pending"] = pending;
  json["category"] = category;
  if (!pending_transaction_id.empty()) json["pending_transaction_id"] = pending_transaction_id;
  return json;
}

// Every field is written, empty ones included, because from_stored_json reads each key with at().
Json BankTransaction::to_stored_json() const {
  return {{"id", id},
          {"account_id", account_id},
          {"amount_cents", amount_cents},
          {"date", date},
          {"name", name},
          {"merchant_name", merchant_name},
          {"category", category},
          {"pending", pending},
          {"pending_transaction_id", pending_transaction_id}};
}

// Each key is read with at(), so a stored record missing any of the nine fields cannot be read
// back.
BankTransaction BankTransaction::from_stored_json(const Json& stored) {
  BankTransaction transaction;
  transaction.id = stored.at("id").get<std::string>();
  transaction.account_id = stored.at("account_id").get<std::string>();
  transaction.amount_cents = stored.at("amount_cents").get<std::int64_t>();
  transaction.date = stored.at("date").get<std::string>();
  transaction.name = stored.at("name").get<std::string>();
  transaction.merchant_name = stored.at("merchant_name").get<std::string>();
  transaction.category = stored.at("category").get<std::vector<std::string>>();
  transaction.pending = stored.at("pending").get<bool>();
  transaction.pending_transaction_id = stored.at("pending_transaction_id").get<std::string>();
  return transaction;
}

const char* kind_name(BankEvent::Kind kind) {
  switch (kind) {
    case BankEvent::Kind::Added:
      return "added";
    case BankEvent::Kind::Modified:
      return "modified";
    case BankEvent::Kind::Removed:
      return "removed";
  }
  // Only reached for a value outside the three named kinds.
  return "";
}

// This is the inverse of kind_name. Any other text throws rather than defaulting to a kind.
BankEvent::Kind kind_from_name(const std::string& name) {
  if (name == "added") return BankEvent::Kind::Added;
  if (name == "modified") return BankEvent::Kind::Modified;
  if (name == "removed") return BankEvent::Kind::Removed;
  throw std::runtime_error("unknown bank event kind");
}

}  // namespace sandbox::bank
