#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "crypto.h"
#include "database.h"

namespace sandbox {

struct User {
  std::int64_t id = 0;
  std::string email;
};

// The users of the service: sign-up, password checks and reset requests.
// Passwords are kept only as salted Argon2id hashes.
class Accounts {
 public:
  Accounts(Database& db, crypto::PasswordCost cost, Clock clock);

  struct Registration {
    std::optional<User> user;         // set when the account was created
    std::vector<std::string> errors;  // why not, in the order a form lists them
  };
  Registration register_user(std::string_view email, std::string_view password,
                             std::string_view confirmation);

  // The user whose email and password these are. Unknown addresses cost the
  // same hash check as known ones, so timing does not tell them apart.
  std::optional<User> authenticate(std::string_view email, std::string_view password);

  // Notes a reset request, matched to an account when there is one. The
  // caller answers the same way in both cases.
  void record_password_reset(std::string_view email);

 private:
  std::optional<std::pair<User, std::string>> find_by_email(const std::string& email);
  const std::string& unknown_user_hash();

  Database& m_db;
  crypto::PasswordCost m_cost;
  Clock m_clock;
  std::string m_unknown_user_hash;
};

// Trimmed and lower-cased, the form in which addresses are stored and compared.
std::string normalize_email(std::string_view email);

}  // namespace sandbox
